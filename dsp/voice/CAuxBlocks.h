// The voice's auxiliary blocks: members that answer the patch operations of their ids and take
// part in no sound (see AuxBlock.h). Connections to them are stored and counted like any other;
// nothing processes them.
#pragma once

#include "dsp/common/InstanceCount.h"
#include "dsp/voice/AuxBlock.h"
#include "dsp/voice/CMatchedFilter.h"

// Lists 4 (no amounts, connect always answers 0) and 5; single event source 3; outputs 0, 1
// (float) and 2 (events).
class CAuxOscillator : public AuxBlock<16, AuxLayout{.firstList = 4,
                                                     .listCount = 2,
                                                     .firstSingle = 3,
                                                     .singleCount = 1,
                                                     .firstOutput = 0,
                                                     .outputCount = 3,
                                                     .singleOutput = false,
                                                     .flagsFromCaller = false,
                                                     .noAmountKinds = 1u << 4,
                                                     .alwaysZeroKinds = 1u << 4,
                                                     .eventsOnlyKinds = 1u << 3,
                                                     .eventOutputs = 1u << 2}>
{
    InstanceCount<CAuxOscillator> instances_;
};

// Lists 1 and 2; output 0.
class CPhysicalModel : public AuxBlock<16, AuxLayout{.firstList = 1,
                                                     .listCount = 2,
                                                     .firstOutput = 0,
                                                     .outputCount = 1,
                                                     .singleOutput = false,
                                                     .flagsFromCaller = false}>
{
    InstanceCount<CPhysicalModel> instances_;
};

// Lists 2..13 (12 and 13 without amounts); outputs 0 and 1.
class CPhysicalModelBank : public AuxBlock<16, AuxLayout{.firstList = 2,
                                                         .listCount = 12,
                                                         .firstOutput = 0,
                                                         .outputCount = 2,
                                                         .singleOutput = false,
                                                         .flagsFromCaller = false,
                                                         .noAmountKinds = (1u << 12) | (1u << 13)}>
{
    InstanceCount<CPhysicalModelBank> instances_;
};

// Lists of five 0..2; single sources 3 and 4; outputs 5..7.
class CAuxModulatorA : public AuxBlock<5, AuxLayout{.firstList = 0,
                                                    .listCount = 3,
                                                    .firstSingle = 3,
                                                    .singleCount = 2,
                                                    .firstOutput = 5,
                                                    .outputCount = 3,
                                                    .singleOutput = false}>
{
    InstanceCount<CAuxModulatorA> instances_;
};

// Lists of five 0 and 1; single sources 2 and 3; outputs 4..8.
class CAuxModulatorB : public AuxBlock<5, AuxLayout{.firstList = 0,
                                                    .listCount = 2,
                                                    .firstSingle = 2,
                                                    .singleCount = 2,
                                                    .firstOutput = 4,
                                                    .outputCount = 5,
                                                    .singleOutput = false}>
{
    InstanceCount<CAuxModulatorB> instances_;
};

class CAuxInputSum : public AuxBlock<16, AuxLayout{.firstList = 0, .listCount = 1}>
{
};

class CAuxInputPair
    : public AuxBlock<16,
                      AuxLayout{.firstList = 0, .listCount = 2, .firstSingle = 2, .singleCount = 1}>
{
};

class CAuxInputPairB : public AuxBlock<16, AuxLayout{.firstList = 0, .listCount = 2}>
{
};

// One list of two slots (one counted), and a matched filter that is built and destroyed with the
// block but never designed or run.
class CAuxFilter : public AuxBlock<2, AuxLayout{.firstList = 0, .listCount = 1}>
{
    InstanceCount<CAuxFilter> instances_;
    CMatchedFilter filter_;
};

class CAuxInputTriple : public AuxBlock<16, AuxLayout{.firstList = 1, .listCount = 3}>
{
    InstanceCount<CAuxInputTriple> instances_;
};
