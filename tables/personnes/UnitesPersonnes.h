// Unit of the people tables and their references, for the tables' unit list.
#pragma once

void EnregistrerUnitesPersonnes();
