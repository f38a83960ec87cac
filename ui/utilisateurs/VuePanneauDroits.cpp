/*
 * Shows the access rights of a group or user as boxes of toggle buttons, one box at a time. The
 * constructor creates the controls from the table BoutonsDroits; later calls only change their
 * state. Selections, clicks and week changes go to Modele first, and Rafraichir then copies its
 * state into the controls, so the model decides what is shown. Boites is keyed by box name and
 * Boutons by button name, with "2" added for a right's indicator.
 */
#include "ui/utilisateurs/VuePanneauDroits.h"

#include "platform/Graphics.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TBoiteDroits, TCustomControl)
VESTRAL_CLASSE_IMPL(TVuePanneauDroits, TPanel)

namespace VuePanneauDroits_detail {

constexpr int kHauteurBouton = 22;
constexpr int kPasBouton = 24;
constexpr TColor kVertCoche = 0x008000;

// Most boxes share their key with their "Consult" twin, but GBPunition and GBSanction have
// separate ones. A null result means the name has no key here.
const char* CleBoite(const std::string& b) {
  if (b == "GBEleves" || b == "GBElevesConsult") return "EcnAdminGBEleves";
  if (b == "GBServices") return "EcnAdminServices";
  if (b == "GBNotesResultats" || b == "GBNotesResultatsConsult") return "EcnAdminDonneesNotesResultats";
  if (b == "GBBulletins" || b == "GBBulletinsConsult") return "EcnAdminBulletins";
  if (b == "GBAbsence" || b == "GBAbsenceConsult") return "EcnAdminAbsence";
  if (b == "GBPunition") return "EcnAdminPunition";
  if (b == "GBPunitionConsult") return "EcnAdminPunitionConsult";
  if (b == "GBSanction") return "EcnAdminSanction";
  if (b == "GBSanctionConsult") return "EcnAdminSanctionConsult";
  if (b == "GBOrientation" || b == "GBOrientationConsult") return "EcnAdminOrientation";
  if (b == "GBCourrier") return "EcnAdminCourrier";
  if (b == "GBInternet") return "EcnAdminInternet";
  if (b == "GBAutresAcces") return "EcnAdminAutresAcces";
  if (b == "GBCahierDeTexte") return "EcnAdminCahierDeTextes";
  return nullptr;
}

std::string TexteBoite(const std::string& b) {
  if (b == "GBProfesseurs") return " Professeurs ";
  if (b == "GBVestralNet") return " VESTRAL.net ";
  if (b == "GBImport") return " " + TraduireCle("EcnAdminImport") + " / " + TraduireCle("EcnAdminExport");
  const char* cle = CleBoite(b);
  // A box with no key shows its own name.
  if (!cle) return b;
  if (b == "GBCahierDeTexte") return TraduireCle(cle);
  // The spaces leave a small gap between the title and the frame line that Paint draws behind it.
  return " " + TraduireCle(cle) + " ";
}

std::string TexteBouton(const TBoutonDroit& b) {
  const std::string nom = b.nom;
  if (nom == "SBActivationServeurVestralNet") return " Autoriser l'activation du serveur VESTRAL.net";
  // Accents are single-byte codes, E8 for e grave and E9 for e acute. A hex escape swallows the
  // hex digits that follow it, so a letter from a to f straight after one would need a split
  // literal.
  if (nom == "SBModificationPublication") return " Autoriser la modification des Espaces Parents et El\xE8ves";
  // The photo rights have no caption key: the form's captions.
  if (nom == "SBAccesPhotoEleve") return " Acc\xE8s aux photos des \xE9l\xE8ves";
  if (nom == "SBModifPhotoEleve") return " Modifier les photos des \xE9l\xE8ves";
  const std::string texte = TraduireCle(b.cle);
  if (std::string(b.boite) == "GBCahierDeTexte") return texte;
  return " " + texte;
}

// Tops of the pupils' box, fixed.
int HautFixe(const std::string& nom) {
  // These tops are not evenly spaced, so they cannot come from the regular step of 24 used for the
  // other boxes.
  static const std::pair<const char*, int> hauts[] = {
      {"SBAccesFicheEleve", 18},          {"SBModifFicheEleve", 40},     {"SBAccesSuiviAdministratif", 62},
      {"SBModifSuiviAdministratif", 86},  {"SBAccesPhotoEleve", 110},    {"SBModifPhotoEleve", 135},
      {"SBPublipostageEleveDivers", 160}, {"SBEnvoiSMSEleveDivers", 185}};
  for (const auto& [n, h] : hauts)
    if (nom == n) return h;
  // Negative, so it cannot be mistaken for a top; the caller then computes one from the button's
  // rank.
  return -1;
}

}  // namespace VuePanneauDroits_detail

using namespace VuePanneauDroits_detail;

void TBoiteDroits::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clBtnFace;
  c.Brush.Style = bsSolid;
  c.FillRect(GetClientRect());
  c.Pen.Color = clBtnShadow;
  // A clear brush keeps the rectangle from filling over the background. It goes back to solid
  // before the text, so that the title blanks out the line at height 7 that it crosses.
  c.Brush.Style = bsClear;
  c.Rectangle(0, 7, Width(), Height());
  c.Font = Font();
  c.Brush.Style = bsSolid;
  c.TextOut(8, 0, Caption());
}

TVuePanneauDroits::TVuePanneauDroits(TComponent* AOwner) : TPanel(AOwner) {
  Name = "PanelDroits";
  BevelOuter = bvNone;
  SetBounds(0, 0, 480, 420);
  LabelTitre = new TLabel(this);
  LabelTitre->SetParent(this);
  LabelTitre->SetBounds(8, 4, 460, 16);
  LabelTitre->Font().Style = fsBold;
  LabelInfos1 = new TLabel(this);
  LabelInfos1->SetParent(this);
  LabelInfos1->SetBounds(8, 22, 363, 14);
  LabelInfos2 = new TLabel(this);
  LabelInfos2->SetParent(this);
  LabelInfos2->SetBounds(8, 38, 363, 14);
  PanelCategories = new TPanel(this);
  PanelCategories->SetParent(this);
  PanelCategories->BevelOuter = bvNone;
  PanelCategories->SetBounds(4, 58, 104, 356);
  PanelDroits = new TPanel(this);
  PanelDroits->SetParent(this);
  PanelDroits->BevelOuter = bvNone;
  PanelDroits->SetBounds(112, 58, 364, 356);
  // Comes last because the boxes are placed inside PanelDroits.
  ConstruireBoites();
}

void TVuePanneauDroits::ConstruireBoites() {
  std::map<std::string, int> rang;
  for (const auto& b : BoutonsDroits()) {
    const std::string boite = b.boite;
    // A reference into the map: a new name gives a null pointer, which is filled in place, so a
    // box is created once, at its first right.
    TBoiteDroits*& gb = Boites[boite];
    if (!gb) {
      gb = new TBoiteDroits(this);
      gb->Name = boite;
      gb->SetParent(PanelDroits);
      // Each box fills the whole panel, so they lie on top of one another and Rafraichir shows one
      // at most.
      gb->SetAlign(alClient);
      gb->SetCaption(TexteBoite(boite));
      gb->SetVisible(false);
    }
    int haut = HautFixe(b.nom);
    // The rank counts the rights already placed in the same box: the third one in a box without
    // fixed tops goes to 20 + 24 * 2 = 68.
    if (haut < 0) haut = 20 + kPasBouton * rang[boite];
    ++rang[boite];
    // A disabled button used as a green mark. It has the same corner as the right's toggle and is
    // shown or hidden by Rafraichir.
    auto* indicateur = new TKalSpeedButton(this);
    indicateur->Name = std::string(b.nom) + "2";
    indicateur->SetParent(gb);
    indicateur->SetBounds(8, haut, 20, kHauteurBouton);
    indicateur->SetEnabled(false);
    indicateur->SetCaption("\xD7");
    indicateur->Font().Color = kVertCoche;
    indicateur->Font().Style = fsBold;
    auto* bouton = new TKalSpeedButton(this);
    bouton->Name = b.nom;
    bouton->SetParent(gb);
    bouton->SetBounds(8, haut, 340, kHauteurBouton);
    bouton->SetAllowAllUp(true);
    // Boutons grows by two for each right, so this gives 1, 2, 3 and so on. With a group of its
    // own, pressing one right does not release another, and AllowAllUp lets it be released.
    bouton->SetGroupIndex(static_cast<int>(Boutons.size() / 2 + 1));
    bouton->SetCaption(TexteBouton(b));
    bouton->SetCaptionAlignment(taLeftJustify);
    // The click handler keeps this address, so the table's entries must live as long as the panel.
    const TBoutonDroit* modele = &b;
    bouton->OnClick = [this, modele, bouton](TObject*) { CliqueBouton(*modele, bouton); };
    Boutons[b.nom] = bouton;
    Boutons[indicateur->Name] = indicateur;
  }
  // The week counters of the consultation absences box.
  TBoiteDroits* gb = Boites["GBAbsenceConsult"];
  auto compteur = [&](const char* nom, const char* cle, int haut, TKalSpeedButton*& plus, TKalSpeedButton*& moins,
                      bool avant) {
    auto* l = new TLabel(this);
    l->SetParent(gb);
    l->SetBounds(12, haut + 4, 220, 14);
    l->SetCaption(TraduireCle(cle));
    auto* p = new TPanel(this);
    p->Name = nom;
    p->SetParent(gb);
    p->SetBounds(240, haut, 40, 22);
    p->BevelOuter = bvLowered;
    p->SetColor(clWhite);
    plus = new TKalSpeedButton(this);
    plus->SetParent(gb);
    plus->SetBounds(282, haut, 18, 11);
    plus->SetCaption("+");
    // Captures avant by value because the handler runs long after the local lambda has ended. The
    // two buttons are 11 high each and together match the field's 22.
    plus->OnClick = [this, avant](TObject*) { ChangerSemaines(avant, 1); };
    moins = new TKalSpeedButton(this);
    moins->SetParent(gb);
    moins->SetBounds(282, haut + 11, 18, 11);
    moins->SetCaption("-");
    moins->OnClick = [this, avant](TObject*) { ChangerSemaines(avant, -1); };
    return p;
  };
  SESemainePrecedente =
      compteur("SESemainePrecedente", "EcnAdminSemainePrecedenteConsult", 120, UpDownAvantHaut, UpDownAvantBas, true);
  SESemaineSuivante =
      compteur("SESemaineSuivante", "EcnAdminSemaineSuivanteConsult", 148, UpDownApresHaut, UpDownApresBas, false);
  // Rafraichir does not touch this button's visibility, so it stays hidden. Using find avoids
  // adding a null entry if the name is absent.
  if (auto it = Boutons.find("SBSaisieFournituresScolaires"); it != Boutons.end()) it->second->SetVisible(false);
}

void TVuePanneauDroits::Selectionner(int32_t aGroupe, bool aLigneUtilisateur, const std::string& aCode) {
  Modele.Selectionner(aGroupe, aLigneUtilisateur, aCode);
  Rafraichir();
}

void TVuePanneauDroits::DefinirListe(int aListe) {
  if (aListe != liste_) {
    liste_ = aListe;
    categories_ = CategoriesDeListe(aListe);
    // A new list drops the chosen category, and -1 then selects the first one below. Setting the
    // same list again keeps the choice. The list of categories must not be empty, as front() is
    // taken from it.
    categorie_ = -1;
  }
  ChoisirCategorie(categorie_ < 0 ? categories_.front() : categorie_);
}

void TVuePanneauDroits::ChoisirCategorie(int aNumero) {
  categorie_ = aNumero;
  Rafraichir();
}

void TVuePanneauDroits::Rafraichir() {
  SetVisible(Modele.Visible());
  // When the model hides the panel, the controls keep their old state until a later call finds it
  // visible.
  if (!Modele.Visible()) return;
  LabelTitre->SetCaption(Modele.Titre());
  LabelInfos1->SetCaption(TraduireCle("EcnAdminInfos1GroupeEnModif"));
  const std::string infos2 = TraduireCle("EcnAdminInfos2GroupeEnModif");
  LabelInfos2->SetCaption(infos2);
  LabelInfos2->SetVisible(!infos2.empty());
  // If the category number matches no entry, this stays empty and no named box is shown.
  std::string boiteChoisie;
  for (const auto& c : CategoriesDroits())
    if (c.numero == categorie_) boiteChoisie = c.boite;
  for (auto& [nom, gb] : Boites) {
    gb->SetVisible(nom == boiteChoisie && Modele.BoiteVisible(nom));
    gb->SetEnabled(!Modele.LectureSeule());
  }
  for (const auto& b : BoutonsDroits()) {
    const TEtatBoutonDroit e = Modele.Etat(b);
    TKalSpeedButton* bouton = Boutons[b.nom];
    bouton->SetEnabled(e.actif);
    // The pressed state is taken from the model, so a click that the model did not accept does not
    // stay down.
    bouton->SetDown(e.enfonce);
    Boutons[std::string(b.nom) + "2"]->SetVisible(e.indicateur);
  }
  if (auto it = Boutons.find("SBActivationServeurVestralNet"); it != Boutons.end()) {
    it->second->SetVisible(Modele.ActivationServeurVisible());
    Boites["GBVestralNet"]->SetHeight(Modele.ActivationServeurVisible() ? 75 : 50);
  }
  const bool compteurs = Modele.CompteursActifs();
  SESemainePrecedente->SetCaption(std::to_string(Modele.Flags().SemainesAvant));
  SESemaineSuivante->SetCaption(std::to_string(Modele.Flags().SemainesApres));
  for (TPanel* p : {SESemainePrecedente, SESemaineSuivante}) p->Font().Color = compteurs ? clBlack : clGray;
  for (TKalSpeedButton* b : {UpDownAvantHaut, UpDownAvantBas, UpDownApresHaut, UpDownApresBas})
    b->SetEnabled(compteurs);
  Invalidate();
}

void TVuePanneauDroits::CliqueBouton(const TBoutonDroit& aBouton, TKalSpeedButton* aSource) {
  // Passes the button's state at the time of the click; the refresh then also updates other rights
  // that the model may have changed.
  Modele.Cliquer(aBouton, aSource->Down());
  Rafraichir();
}

void TVuePanneauDroits::ChangerSemaines(bool aAvant, int aPas) {
  const int32_t valeur = (aAvant ? Modele.Flags().SemainesAvant : Modele.Flags().SemainesApres) + aPas;
  // Steps outside 0 to 52 are dropped: at 52, "+" would give 53, so nothing changes and no refresh
  // is made.
  if (valeur < 0 || valeur > 52) return;
  Modele.ChangerSemaines(aAvant, valeur);
  Rafraichir();
}
