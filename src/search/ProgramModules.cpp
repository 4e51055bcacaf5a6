#include "ProgramModules.h"

#include "ImgHolder.h"
#include "SimpleGaCore.h"
#include "mt19937ar.h"

ProgramModules::ProgramModules()
{
    // Geometry, the placement genotype and the window have nothing to start.
    ImgHolderStart();
    mt19937arStart();
    SimpleGaCoreStart();
}

ProgramModules::~ProgramModules()
{
    ImgHolderFinish();
}
