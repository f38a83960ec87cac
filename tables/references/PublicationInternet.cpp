/*
 * Describes nine tables to the generic table code, mapping each field of a memory record to its
 * place in a more compact or equally sized image. The descriptions are plain data: links name the
 * table they point to, texts give a maximum length, and adjoining plain fields may be copied as
 * one block. Record offsets come from the header while image offsets are written here, so a layout
 * change must touch both. The registration routine hands the tables over together and also
 * supplies the routine that empties the shared list of tabs. The monthly counters are read from
 * whichever statistics record is current.
 */
#include "tables/references/PublicationInternet.h"

#include <cstring>

#include "platform/Unites.h"
#include "tables/personnes/NumerosTables.h"

namespace PublicationInternet_detail {
using G = GenreChampImage;
}
using PublicationInternet_detail::G;

// A field row gives its kind, its offset in the record, its offset in the image and its length,
// then the target table for a link. Here record bytes 8 to 11 go to image bytes 4 to 7. The empty
// last list declares no sort index for this table.
TUniteTable UniteInternetRelationClasseInfosDiverses(
    {"TableInternetRelationClasseInfosDiverses",
     NumeroTable::InternetRelationClasseInfosDiverses,
     0x77,
     DispositionInternetRelationClasseInfosDiverses::Taille,
     12,
     {{G::Lien, DispositionInternetRelationClasseInfosDiverses::Information, 4, 4,
       NumeroTable::InternetInformationsDiverses},
      {G::Lien, DispositionInternetRelationClasseInfosDiverses::Classe, 8, 4, NumeroTable::Classe}},
     {}});

// The group comes before the information here, the reverse of the class table above. Copying rows
// from one to the other would pair each number with the wrong target table.
TUniteTable UniteInternetRelationGroupeInfosDiverses(
    {"TableInternetRelationGroupeInfosDiverses",
     NumeroTable::InternetRelationGroupeInfosDiverses,
     0x78,
     DispositionInternetRelationGroupeInfosDiverses::Taille,
     12,
     {{G::Lien, DispositionInternetRelationGroupeInfosDiverses::Groupe, 4, 4, NumeroTable::Groupe},
      {G::Lien, DispositionInternetRelationGroupeInfosDiverses::Information, 8, 4,
       NumeroTable::InternetInformationsDiverses}},
     {}});

// The pupil link ends at image byte 11 and the date starts at 16, so bytes 12 to 15 belong to no
// field. From the date on, record and image offsets are equal. The enumerated answer is 7 bytes,
// 24 to 30, and byte 31 is likewise left out before the text link.
TUniteTable UniteInternetReponseQuestionnaire(
    {"TableInternetReponseQuestionnaire",
     NumeroTable::InternetReponseQuestionnaire,
     0x75,
     DispositionInternetReponseQuestionnaire::Taille,
     40,
     {{G::Lien, DispositionInternetReponseQuestionnaire::Questionnaire, 4, 4,
       NumeroTable::InternetInformationsDiverses},
      {G::Lien, DispositionInternetReponseQuestionnaire::Eleve, 8, 4, NumeroTable::Eleve},
      {G::Copie, DispositionInternetReponseQuestionnaire::DateReponse, 16, 8},
      {G::Copie, DispositionInternetReponseQuestionnaire::ReponseEnumeree, 24, 7},
      {G::Lien, DispositionInternetReponseQuestionnaire::ReponseTextuelle, 32, 4, NumeroTable::Texte},
      {G::Copie, DispositionInternetReponseQuestionnaire::SurInternet, 36, 1}},
     {}});

// A text occupies one byte more than its stated length. A name of 100 takes 101 bytes, so the next
// field is at 4 + 101 = 105 in the image and at 8 + 101 = 109 in the record.
TUniteTable UniteInternetAliment({"TableInternetAliment",
                                  NumeroTable::InternetAliment,
                                  0x7B,
                                  DispositionInternetAliment::Taille,
                                  108,
                                  {{G::Texte, DispositionInternetAliment::Nom, 4, 100},
                                   {G::Copie, DispositionInternetAliment::Plat, 105, 1}},
                                  {}});

// Record and image have the same size and the same offsets here, unlike the food items. The name
// runs from 16 through 166, which puts the flag at 167.
TUniteTable UniteInternetRepas({"TableInternetRepas",
                                NumeroTable::InternetRepas,
                                0x7C,
                                DispositionInternetRepas::Taille,
                                168,
                                {{G::Copie, DispositionInternetRepas::Date, 8, 8},
                                 {G::Texte, DispositionInternetRepas::Nom, 16, 150},
                                 {G::Copie, DispositionInternetRepas::Publie, 167, 1}},
                                {}});

// The 33-byte copy starts at DateDebut and covers four 8-byte values and the one-byte flag: 32 +
// 33 = 65. It relies on DateFin, HeureDebut, HeureFin and SansHoraire staying contiguous in the
// record. Couleur is a separate row because bytes 65 to 67 are skipped.
TUniteTable UniteInternetEvenement({"TableInternetEvenement",
                                    NumeroTable::InternetEvenement,
                                    0x7E,
                                    DispositionInternetEvenement::Taille,
                                    336,
                                    {{G::Texte, DispositionInternetEvenement::Titre, 4, 20},
                                     // Dates, times and the no-times flag, then the colour: one block.
                                     {G::Copie, DispositionInternetEvenement::DateDebut, 32, 33},
                                     {G::Copie, DispositionInternetEvenement::Couleur, 68, 4},
                                     {G::Texte, DispositionInternetEvenement::Commentaire, 72, 255},
                                     {G::Copie, DispositionInternetEvenement::Publie, 328, 1}},
                                    {}});

// Every field lies 4 bytes earlier in the image than in the record. The 48 bytes of Mois are
// twelve 4-byte counters, the same size that the copy routine below reads.
TUniteTable UniteStatsUtilisateurInternet({"TableStatsUtilisateurInternet",
                                           NumeroTable::StatsUtilisateurInternet,
                                           0x79,
                                           DispositionStatsUtilisateurInternet::Taille,
                                           64,
                                           {{G::Copie, DispositionStatsUtilisateurInternet::Espace, 4, 1},
                                            {G::Lien, DispositionStatsUtilisateurInternet::Responsable, 8, 4,
                                             NumeroTable::Responsable},
                                            {G::Copie, DispositionStatsUtilisateurInternet::Connexions, 12, 4},
                                            {G::Copie, DispositionStatsUtilisateurInternet::Mois, 16, 48}},
                                           {}});

// Two rows carry several fields. The 2 bytes at Onglet also take Espace at offset 9, and the 16
// bytes at Acces also take Vues and TempsSurPage, ending at 24 + 16 = 40, the record size. Moving
// one of these fields means splitting its row.
TUniteTable UniteStatsPageInternet({"TableStatsPageInternet",
                                    NumeroTable::StatsPageInternet,
                                    0x7A,
                                    DispositionStatsPageInternet::Taille,
                                    32,
                                    {{G::Copie, DispositionStatsPageInternet::Onglet, 4, 2},
                                     {G::Copie, DispositionStatsPageInternet::Date, 8, 8},
                                     {G::Copie, DispositionStatsPageInternet::Acces, 16, 16}},
                                    {}});

// The last row copies 12 bytes, which carry Valeur3 at 212, Valeur4 at 216 and the 4 bytes from
// Drapeaux at 220 up to the record size of 224.
TUniteTable UnitePublicationSurInternet({"TablePublicationSurInternet",
                                         NumeroTable::PublicationSurInternet,
                                         0x8F,
                                         DispositionPublicationSurInternet::Taille,
                                         220,
                                         {{G::Copie, DispositionPublicationSurInternet::Valeur1, 4, 4},
                                          {G::Texte, DispositionPublicationSurInternet::Texte1, 8, 30},
                                          {G::Copie, DispositionPublicationSurInternet::Valeur2, 40, 4},
                                          {G::Copie, DispositionPublicationSurInternet::Drapeau1, 44, 1},
                                          {G::Texte, DispositionPublicationSurInternet::Texte2, 45, 80},
                                          {G::Texte, DispositionPublicationSurInternet::Texte3, 126, 80},
                                          {G::Copie, DispositionPublicationSurInternet::Drapeau2, 207, 1},
                                          {G::Copie, DispositionPublicationSurInternet::Valeur3, 208, 12}},
                                         {}});

TypeOngletsDesEspaces OngletsDesEspaces;

// The result is a copy, so it does not follow a later change of current record. A caller cannot
// tell a missing record from one whose counters are all zero.
std::array<int32_t, 12> CopierCompteursStatsUtilisateurInternet() {
  // The braces zero the array, which is what is returned when there is no record to read.
  std::array<int32_t, 12> lMois{};
  if (const uint8_t* e = UniteStatsUtilisateurInternet.Enregistrement())
    std::memcpy(lMois.data(), e + DispositionStatsUtilisateurInternet::Mois, sizeof lMois);
  return lMois;
}

void EnregistrerUnitePublicationInternet() {
  // Two routines are handed over under one name: the first declares the tables, the second empties
  // the list of tabs. Neither captures anything, as both work on globals.
  EnregistrerUnite(
      "PublicationInternet",
      [] {
        // A table defined above but left out of this list would not be registered here.
        for (TUniteTable* u :
             {&UniteInternetRelationClasseInfosDiverses, &UniteInternetRelationGroupeInfosDiverses,
              &UniteInternetReponseQuestionnaire, &UniteInternetAliment, &UniteInternetRepas, &UniteInternetEvenement,
              &UniteStatsUtilisateurInternet, &UniteStatsPageInternet, &UnitePublicationSurInternet})
          EnregistrerUniteTable(*u);
      },
      [] { OngletsDesEspaces.clear(); });
}
