#pragma once
// The vehicle-and-character package: vehicles and their drivers, the
// walking character, pedestrians, traffic, the city and its prefabs.
#include "platform/vehicles/character.h"
#include "platform/vehicles/city.h"
#include "platform/vehicles/controls.h"
#include "platform/vehicles/pedestrian.h"
#include "platform/vehicles/prefabs.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/traffic.h"
#include "platform/vehicles/vehicle.h"
#include "platform/vehicles/vehicle_entry.h"
#include "platform/vehicles/vehicle_models.h"
