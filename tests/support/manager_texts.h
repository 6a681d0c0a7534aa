// Texts of the manager's screens that the real-terminal tests wait for.
#pragma once

// The heading of the main menu: shown while the manager waits at the menu.
inline constexpr const char* menu_heading = "Employee Data Functions";
