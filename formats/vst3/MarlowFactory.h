// MarlowFactory: the plug-in's class factory with its three classes: the audio processor, the
// edit controller and the compatibility record.
#pragma once

namespace Steinberg
{
class PluginFactory;
}

namespace marlow
{
// A new factory holding one reference for the caller.
Steinberg::PluginFactory* createFactory();
} // namespace marlow
