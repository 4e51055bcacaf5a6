/*
 * Watches the application's native events for the xcb notice that one widget's window was
 * destroyed, then reports it a single time. Without the xcb header the filter does nothing and
 * lets events pass.
 */
#include "NativeWindowWatch.h"

#include <QCoreApplication>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define GAMATCH_HAVE_XCB 1
#endif

NativeWindowWatch::NativeWindowWatch(QWidget &window, std::function<void()> onLost)
    : window(window)
    , onLost(std::move(onLost))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef GAMATCH_HAVE_XCB
    // The created state is tested before winId() is called below, since winId() would make a
    // native window for a widget that has none.
    if (lost || eventType != "xcb_generic_event_t" || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
    if (destroyed->window != window.winId())
        return false;
    // Set before the callback, so that another notice arriving while onLost runs is ignored.
    lost = true;
    if (onLost)
        onLost();
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}
