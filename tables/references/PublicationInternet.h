// Tables of the school's internet space carried by the base: where items are
// published, questionnaire answers, menus, events, usage statistics and the
// publication settings. Written with the base; nothing here changes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/ModeleTable.h"

namespace DispositionInternetRelationClasseInfosDiverses {
constexpr uint16_t Information = 8, Classe = 12, Taille = 16;
}
namespace DispositionInternetRelationGroupeInfosDiverses {
constexpr uint16_t Groupe = 8, Information = 12, Taille = 16;
}
namespace DispositionInternetReponseQuestionnaire {
constexpr uint16_t Questionnaire = 8, Eleve = 12, DateReponse = 16, ReponseEnumeree = 24, ReponseTextuelle = 32,
                   SurInternet = 36, Taille = 40;
}
namespace DispositionInternetAliment {
constexpr uint16_t Nom = 8, Plat = 109, Taille = 112;
}
namespace DispositionInternetRepas {
constexpr uint16_t Date = 8, Nom = 16, Publie = 167, Taille = 168;
}
namespace DispositionInternetEvenement {
constexpr uint16_t Titre = 8, DateDebut = 32, DateFin = 40, HeureDebut = 48, HeureFin = 56, SansHoraire = 64,
                   Couleur = 68, Commentaire = 72, Publie = 328, Taille = 336;
}
namespace DispositionStatsUtilisateurInternet {
constexpr uint16_t Espace = 8, Responsable = 12, Connexions = 16, Mois = 20, Taille = 68;  // Mois: 12 int32
}
namespace DispositionStatsPageInternet {
constexpr uint16_t Onglet = 8, Espace = 9, Date = 16, Acces = 24, Vues = 28, TempsSurPage = 32, Taille = 40;
}
namespace DispositionPublicationSurInternet {
constexpr uint16_t Valeur1 = 8, Texte1 = 12, Valeur2 = 44, Drapeau1 = 48, Texte2 = 49, Texte3 = 130, Drapeau2 = 211,
                   Valeur3 = 212, Valeur4 = 216, Drapeaux = 220, Taille = 224;
}

extern TUniteTable UniteInternetRelationClasseInfosDiverses;
extern TUniteTable UniteInternetRelationGroupeInfosDiverses;
extern TUniteTable UniteInternetReponseQuestionnaire;
extern TUniteTable UniteInternetAliment;
extern TUniteTable UniteInternetRepas;
extern TUniteTable UniteInternetEvenement;
extern TUniteTable UniteStatsUtilisateurInternet;
extern TUniteTable UniteStatsPageInternet;
extern TUniteTable UnitePublicationSurInternet;
VESTRAL_ROUTINES_TABLE(InternetRelationClasseInfosDiverses, UniteInternetRelationClasseInfosDiverses)
VESTRAL_ROUTINES_TABLE(InternetRelationGroupeInfosDiverses, UniteInternetRelationGroupeInfosDiverses)
VESTRAL_ROUTINES_TABLE(InternetReponseQuestionnaire, UniteInternetReponseQuestionnaire)
VESTRAL_ROUTINES_TABLE(InternetAliment, UniteInternetAliment)
VESTRAL_ROUTINES_TABLE(InternetRepas, UniteInternetRepas)
VESTRAL_ROUTINES_TABLE(InternetEvenement, UniteInternetEvenement)
VESTRAL_ROUTINES_TABLE(StatsUtilisateurInternet, UniteStatsUtilisateurInternet)
VESTRAL_ROUTINES_TABLE(StatsPageInternet, UniteStatsPageInternet)
VESTRAL_ROUTINES_TABLE(PublicationSurInternet, UnitePublicationSurInternet)

// The twelve monthly counts of the current guardian statistics record, month 1 first.
std::array<int32_t, 12> CopierCompteursStatsUtilisateurInternet();

// Tabs of the spaces of the internet site; emptied at shut-down.
using TypeOngletsDesEspaces = std::vector<std::string>;
extern TypeOngletsDesEspaces OngletsDesEspaces;

// Registers the nine tables.
void EnregistrerUnitePublicationInternet();
