// The program's declarations of the VST 3 binary interfaces, for the plug-in and its test hosts.
#pragma once

#include "plugin/mv/component.h"
#include "plugin/mv/component_handler.h"
#include "plugin/mv/controller.h"
#include "plugin/mv/events.h"
#include "plugin/mv/factory.h"
#include "plugin/mv/guid.h"
#include "plugin/mv/object.h"
#include "plugin/mv/parameter_changes.h"
#include "plugin/mv/processor.h"
#include "plugin/mv/stream.h"
#include "plugin/mv/types.h"
#include "plugin/mv/view.h"
