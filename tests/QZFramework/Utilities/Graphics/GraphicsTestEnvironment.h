#pragma once
// The measuring renderer of fixed metrics and the graphics environment live in the test support,
// shared by the graphics, renderer and control tests.
#include "../../../support/GraphicsTestEnvironment.h"
