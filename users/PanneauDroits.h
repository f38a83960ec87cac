// Model of the rights panel of the administration screen: one toggle button
// per right, sorted into boxes a categories list selects, with the rule that
// enables, checks and greys each button, the dependencies between rights and
// the write-back of every click to the selected group (through the server).
// The view (ui/utilisateurs/PanneauDroits) paints the boxes from this state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "users/Droits.h"

struct TBoutonDroit {
  const char* nom;               // e.g. "SBAccesFicheEleve"; its indicator is nom + "2"
  int champ;                     // field of the flags record
  const char* boite;             // group box
  int parent1 = 0, parent2 = 0;  // parent rights (0 none)
  bool parentsTous = false;      // both parents needed (else either)
  const char* cle = nullptr;     // caption key (nullptr: the form's caption)
};
const std::vector<TBoutonDroit>& BoutonsDroits();
const TBoutonDroit* BoutonDroit(const std::string& aNom);

struct TCategorieDroits {
  int numero;
  const char* nom;
  const char* boite;
};
const std::vector<TCategorieDroits>& CategoriesDroits();
// Categories offered for a list (1 Modification, 2 Consultation, 3 absence entry).
std::vector<int> CategoriesDeListe(int aListe);

struct TEtatBoutonDroit {
  bool actif = false;       // enabled
  bool enfonce = false;     // Down
  bool indicateur = false;  // the greyed check shows
};

class TPanneauDroits {
 public:
  // aGroupe: record number of the selected group (0: none); a user row shows its group read-only.
  void Selectionner(int32_t aGroupe, bool aLigneUtilisateur, const std::string& aCodeUtilisateur = "");
  // Reads the stored rights of the selected group again.
  void Rafraichir();

  bool Visible() const { return groupe_ != 0; }
  bool LectureSeule() const { return lectureSeule_; }
  uint8_t Genre() const { return genre_; }
  int32_t Groupe() const { return groupe_; }
  const TypeDroitsUtilisateur& Flags() const { return flags_; }
  std::string Titre() const { return titre_; }

  bool ParentActif(const TBoutonDroit& aBouton) const;
  TEtatBoutonDroit Etat(const TBoutonDroit& aBouton) const;
  bool BoiteVisible(const std::string& aBoite) const;
  // GBVestralNet shows the activation button only for the first group.
  bool ActivationServeurVisible() const { return groupe_ == 1; }

  // A click on a main button that leaves it Down or not; cascades, writes back, refreshes.
  void Cliquer(const TBoutonDroit& aBouton, bool aEnfonce);
  bool CompteursActifs() const;
  void ChangerSemaines(bool aAvant, int32_t aValeur);

 private:
  void Basculer(const TBoutonDroit& aBouton, bool aEnfonce, bool aEnCascade);
  void Enregistrer();
  int32_t groupe_ = 0;
  bool ligneUtilisateur_ = false;
  bool lectureSeule_ = false;
  uint8_t genre_ = 3;
  std::string titre_;
  std::string codeUtilisateur_;
  TypeDroitsUtilisateur flags_;
};
