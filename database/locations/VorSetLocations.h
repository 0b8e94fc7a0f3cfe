// VorSetLocations.h: the database layer's share of the sets' location
// seam (values/sets/VorSetSeams.h): a database's own location, a location's
// target database (found, or opened) and its equivalent local to another
// database. VorSetLocationsStaticInit fills the table from the ordered
// start-up (Source/Linux/Alone/LinuxMain.cpp); the exit empties it.
#ifndef VOR_DATABASE_LOCATIONS_VORSETLOCATIONS_H
#define VOR_DATABASE_LOCATIONS_VORSETLOCATIONS_H

void VorSetLocationsStaticInit();
void VorSetLocationsStaticExit();

#endif  // VOR_DATABASE_LOCATIONS_VORSETLOCATIONS_H
