// CViewContainerVitre: a pane that remembers whether the last press landed away from its
// controls, so the idle tick can close the pane on a click beside it.
#pragma once

#include "gui/toolkit/CViewContainer.h"

class CViewContainerVitre : public CViewContainer
{
public:
    using CViewContainer::CViewContainer;
};
