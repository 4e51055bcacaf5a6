#include "BusyServing.h"

#include "BatchRunner.h"

#include <QCoreApplication>

void BusyServing::served()
{
    sinceServed.start();
    cpuServed = threadCpuSeconds();
}

void BusyServing::serveIfDue()
{
    if (sinceServed.elapsed() < IntervalMs || threadCpuSeconds() - cpuServed < IntervalMs / 1000.0)
        return;
    QCoreApplication::processEvents();
    served();
}
