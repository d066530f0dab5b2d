// CViewContainerDrag: a pane the user drags by its background, kept inside its parent and below
// the top band.
#pragma once

#include "gui/toolkit/CViewContainer.h"

class CViewContainerDrag : public CViewContainer
{
public:
    using CViewContainer::CViewContainer;
};
