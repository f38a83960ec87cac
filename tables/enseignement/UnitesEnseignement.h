// Unit of the teaching tables, for the tables' unit list.
#pragma once

void EnregistrerUnitesEnseignement();
