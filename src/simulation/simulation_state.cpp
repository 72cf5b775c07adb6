#include "simulation/simulation_state.h"

namespace kestrel {

SimulationState::SimulationState() { Initialiser_Variables(variables); }

SimulationState::SimulationState(UiPort& ui_port) : Context(ui_port) { Initialiser_Variables(variables); }

}  // namespace kestrel
