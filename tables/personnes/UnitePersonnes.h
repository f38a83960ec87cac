// Unit of the people tables (and the references they link): registers their table units.
#pragma once

void EnregistrerUniteTablesPersonnes();
