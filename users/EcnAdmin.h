// Model of the users administration screen: the three row lists (groups of
// each kind, each followed by its users sorted by code) and the rules of every
// edit, creation, move and deletion. Every change goes to the server at once
// through the account requests of the link; the local tables change when the
// server's user order comes back. The screen (ui/utilisateurs/FicheAdministration)
// shows the lists, opens the entries and asks the questions.
//
// Record numbers are 1-based positions in the link's tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TypeLigneAdministration {
  uint8_t Constante = 1;
  int32_t Groupe = 0;          // record number of the group
  int32_t OrdreGroupe = 0;     // position of the group in name order
  int32_t Enregistrement = 0;  // group (group row) or user (user row)
  int32_t OrdreLigne = 0;      // group order again, or the user's position in code order
  uint8_t TypeLigne = 0;       // 0 group row, 1 user row
  bool operator==(const TypeLigneAdministration&) const = default;
};

// Tag of each list: 1 Modification (kinds 0 and 1), 2 Consultation (kind 3), 3 absence entry (kind 2).
constexpr int ListeModification = 1, ListeConsultation = 2, ListeAutreAcces = 3;
int ListeDuGenre(uint8_t aGenre);

// Rows of each list in display order (index 0 is the list of tag 1).
using TListesAdministration = std::array<std::vector<TypeLigneAdministration>, 3>;
TListesAdministration& ListesAdministration();
void ConstruireListesAdministration();
void LibererListesAdministration();

// Ident of the server profile "Bidon" (0 when there is none): the context of the assignments.
int32_t ProfilAdministration();

// The outcome of an edit: refused with a message (the entry stays open when asked), or done.
struct TResultatAdmin {
  bool ok = false;
  std::string message;        // translated text to show, empty for none
  bool garderSaisie = false;  // the in-place entry stays open
};

TResultatAdmin ModifierCodeUtilisateurAdmin(int32_t aUtilisateur, const std::string& aTexte);
TResultatAdmin ModifierNomUtilisateurAdmin(int32_t aUtilisateur, const std::string& aTexte);
TResultatAdmin ModifierMotDePasseAdmin(int32_t aUtilisateur, const std::string& aTexte);
TResultatAdmin ModifierNomGroupeAdmin(int32_t aGroupe, const std::string& aTexte);
// Refusals before an entry opens on a user's code or name ("SPR").
std::string RefusEditionCode(int32_t aUtilisateur);
std::string RefusEditionNom(int32_t aUtilisateur);
std::string RefusEditionNomGroupe(int32_t aGroupe);

// Creates a user (empty code) in the group and assigns it; answers its record number (0 on failure).
int32_t CreerUtilisateurDansGroupe(int32_t aGroupe);
// Creates a group from a create button of a list; answers its record number (0 on failure).
int32_t CreerGroupeAdmin(int aListe);
// Cancelling the first entry of a just-created user or group deletes it.
bool SupprimerUtilisateurAdmin(int32_t aUtilisateur);
bool SupprimerGroupeAdmin(int32_t aGroupe);

// A drop: nothing, a refusal to show, or a question whose Yes runs Executer.
struct TDepot {
  enum TGenre : uint8_t { Rien, Refus, Question } genre = Rien;
  std::string message;
  enum TAction : uint8_t { Aucune, Affecter, ChangerGenre, SupprimerUtilisateur, SupprimerGroupe } action = Aucune;
  int32_t enregistrement = 0, cible = 0;
  uint8_t genreCible = 0;
};
// aListeCible 0: dropped outside the lists (a deletion); aGroupeCible 0: not over a row.
TDepot DeposerLigne(const TypeLigneAdministration& aLigne, int aListeCible, int32_t aGroupeCible);
bool ExecuterDepot(const TDepot& aDepot);

// Texts of the rows.
std::string CodeUtilisateurAdmin(int32_t aUtilisateur);
std::string NomUtilisateurAdmin(int32_t aUtilisateur);
std::string NomGroupeAdmin(int32_t aGroupe);
uint8_t GenreGroupeAdmin(int32_t aGroupe);
// The password as the list shows it: one "*" a character, none for the no-password value.
std::string EtoilesMotDePasse(int32_t aUtilisateur);
