// Notices when a top-level window's native window is destroyed by another X
// client: Qt itself goes on as if the window were there. Does nothing on
// platforms other than xcb.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

class NativeWindowWatch : public QAbstractNativeEventFilter {
public:
    // Calls onLost once when `window`'s native window is destroyed. Installs
    // itself on the application, and removes itself when destroyed.
    NativeWindowWatch(QWidget &window, std::function<void()> onLost);
    ~NativeWindowWatch() override;
    NativeWindowWatch(const NativeWindowWatch &) = delete;
    NativeWindowWatch &operator=(const NativeWindowWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &window;
    std::function<void()> onLost;
    bool lost = false;
};
