/*
 * Both constructors fill the NC variables through init_variables; the second also binds the
 * Context to a UI port.
 */
#include "simulation/simulation_state.h"

namespace kestrel {

SimulationState::SimulationState() { init_variables(variables); }

SimulationState::SimulationState(UiPort& ui_port) : Context(ui_port) { init_variables(variables); }

}  // namespace kestrel
