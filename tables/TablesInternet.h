// Internet-site tables: categories, information items, and the event-class and
// event-group relations. Template tables without change orders; the categories
// unit acknowledges the one order of its family that the server pushes.
#pragma once

#include <cstdint>

#include "tables/ModeleTable.h"

// Memory layouts (offsets in the memory record).
namespace DispositionInternetRelation {
constexpr uint16_t Evenement = 8, Lien = 12, Taille = 16;  // Lien: class or group
}
namespace DispositionInternetCategorie {
constexpr uint16_t Nom1 = 8, Nom2 = 59, DrapeauA = 110, DrapeauB = 111, Taille = 112;
}
namespace DispositionInternetInformationsDiverses {
constexpr uint16_t Categorie = 8, Enumere = 12, Texte1 = 16, Texte2 = 271, Texte3 = 526, DrapeauC = 677, ValeursD = 678,
                   DrapeauE = 702, LienTexte = 704, ValeurF = 708, Taille = 712;
}

extern TUniteTable UniteInternetRelationEvenementGroupe;
extern TUniteTable UniteInternetRelationEvenementClasse;
extern TUniteTable UniteInternetCategorie;
extern TUniteTable UniteInternetInformationsDiverses;

VESTRAL_ROUTINES_TABLE(InternetRelationEvenementGroupe, UniteInternetRelationEvenementGroupe)
VESTRAL_ROUTINES_TABLE(InternetRelationEvenementClasse, UniteInternetRelationEvenementClasse)
VESTRAL_ROUTINES_TABLE(InternetCategorie, UniteInternetCategorie)
VESTRAL_ROUTINES_TABLE(InternetInformationsDiverses, UniteInternetInformationsDiverses)

// Handler of family 0x720000: CM_IMAGE_INTERNETCATEGORIE_MODIFIEE is acknowledged
// (true, nothing changes); any other code gives false.
bool ExecuterOrdreInternetCategorie(uint32_t aCode, const void* aDonnees = nullptr, uint32_t aTaille = 0);

// The unit: registers the four tables and the categories' pushed orders.
void EnregistrerUniteTablesInternet();
