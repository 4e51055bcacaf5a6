// What every placement genotype offers the faces: the placement it stands
// for, through one virtual, whatever its genes.
#pragma once

#include "SearchSpace.h"
#include "SimpleGaCore.h"

class PlacedGenoType : public TGenoType {
public:
    using TGenoType::TGenoType;

    // The placement as the genotype holds it; the 8-bit genome keeps its
    // angles in [345, 360) or (0, 15], which the display turns by as they are.
    virtual ContinuousPlacement heldPlacement() const = 0;
};

// The held placement with the angle signed (-15, not 345), as every face
// reports it. Every individual of a placement search is a PlacedGenoType.
ContinuousPlacement PlacementOf(const TGenoType &genoType);
// The same for a placement as held.
ContinuousPlacement SignedPlacement(ContinuousPlacement held);
