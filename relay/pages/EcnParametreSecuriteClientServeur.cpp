/*
 * Edits the relay's security settings: a level on a track bar, a check box, a choice between two
 * address modes, and address ranges typed into three lists. All ranges live in the single vector
 * Plages, grouped by Genre, and each list shows the ranges whose Genre equals its Tag.
 * ChargerTexte fills the page from a settings text and TexteParametresPage writes it back in the
 * same format. A change by the user goes through Signaler, which sends the whole text to
 * SurModificationParametres; the flag chargement_ silences it while the page fills itself.
 */
#include "relay/pages/EcnParametreSecuriteClientServeur.h"

#include <algorithm>

#include "link/BlackListageClientServeur.h"
#include "platform/Exceptions.h"
#include "relay/FichesRelais.h"
#include "relay/fenetre/Composants.h"
#include "relay/pages/PageRelais.h"
#include "store/Traduction.h"
#include "ui/Saisies.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TFicheParametreSecuriteClientServeur, TForm)

TFicheParametreSecuriteClientServeur* FicheParametreSecurite = nullptr;
bool ParametresSecuriteAffiche = false;

namespace EcnParametreSecurite_detail {
// Translation keys of the explanatory notes: the row is the track bar position minus 1, the column
// is the note's place from top to bottom. The constructor translates them once into
// textesNiveaux_.
const char* const ClesNiveaux[4][3] = {{"EcnParametreSecuriteClientServeurNiveauSecuriteDesactive1",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteRelaisDesactive2",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteRelaisDesactive3"},
                                       {"EcnParametreSecuriteClientServeurNiveauSecuriteFaible1",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteRelaisFaible2",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteFaible3"},
                                       {"EcnParametreSecuriteClientServeurNiveauSecuriteMoyen1",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteRelaisMoyen2",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteMoyen3"},
                                       {"EcnParametreSecuriteClientServeurNiveauSecuriteEleve1",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteRelaisEleve2",
                                        "EcnParametreSecuriteClientServeurNiveauSecuriteEleve3"}};
// Titles shown above the notes for the selected level. The shorter captions under the track bar
// have their own table just below; both must keep the order of the levels.
const char* const ClesTitresNiveaux[4] = {
    "EcnParametreSecuriteClientServeurDesactive", "EcnParametreSecuriteClientServeurNiveauFaible",
    "EcnParametreSecuriteClientServeurNiveauMoyen", "EcnParametreSecuriteClientServeurNiveauEleve"};
const char* const ClesCaptionsNiveaux[4] = {
    "EcnParametreSecuriteClientServeurDesactive", "EcnParametreSecuriteClientServeurFaible",
    "EcnParametreSecuriteClientServeurMoyen", "EcnParametreSecuriteClientServeurEleve"};

// Text colour of a range, chosen by its Genre: 2 is blue, 3 is red and the others are green.
TColor CouleurGenre(int32_t g) { return g == 2 ? clBlue : g == 3 ? clRed : clGreen; }

TKalPanel* Groupe(TFicheParametreSecuriteClientServeur* f, TWinControl* aParent, int x, int y, int w, int h,
                  const std::string& aTitre) {
  auto* p = CreerPanel(f, aParent, alNone, x, y, w, h);
  p->SetBevelOuter(bvLowered);
  CreerLabel(f, p, 8, 4, aTitre, 12, fsBold, clNavy);
  return p;
}

// The label is created empty and gets its text last, once automatic sizing is off and the width is
// set, so that a long text wraps inside w instead of stretching the label.
TLabel* Note(TFicheParametreSecuriteClientServeur* f, TWinControl* aParent, int x, int y, int w, const std::string& t) {
  auto* l = CreerLabel(f, aParent, x, y, "", 11);
  l->SetAutoSize(false);
  l->SetWordWrap(true);
  l->SetBounds(x, y, w, 30);
  l->SetCaption(t);
  return l;
}
}  // namespace EcnParametreSecurite_detail

TFicheParametreSecuriteClientServeur::TFicheParametreSecuriteClientServeur(TComponent* AOwner) : TForm(AOwner) {
  using namespace EcnParametreSecurite_detail;
  Name = "FicheParametreSecuriteClientServeur";
  SetVisible(false);
  SetClientWidth(800);
  SetClientHeight(440);
  Font().Name = "Arial";
  Font().Height = -12;
  KalPanelPrincipal = CreerPanel(this, this, alClient, 0, 0, 800, 440);
  KalPanelPrincipal->SetBorderWidth(8);
  KalPanelTitre = CreerBandeTitre(this, KalPanelPrincipal, TraduireCle("EcnParametreSecuriteClientServeurTitre"),
                                  CouleurTitreListe, 24);
  PageControlSecurite = new TPageControl(this);
  PageControlSecurite->SetParent(KalPanelPrincipal);
  PageControlSecurite->SetBounds(8, 36, 784, 396);
  PageControlSecurite->SetParentFont(false);
  PageControlSecurite->Font().Name = "Arial";
  PageControlSecurite->Font().Height = -12;
  PageControlSecurite->Font().Color = clBlack;
  TabSheetVestralServeur =
      PageControlSecurite->AjouterPage(TraduireCle("EcnParametreSecuriteClientServeurVestralServeur"));
  TabSheetVoirLesConnexions =
      PageControlSecurite->AjouterPage(TraduireCle("EcnParametreSecuriteClientServeurVoirConnexions"));
  // A click on a tab takes the same path as a call from code, so opening the connections tab calls
  // SurVoirConnexions either way.
  PageControlSecurite->OnChange = [this](TObject*) { ChoisirOnglet(PageControlSecurite->ActivePageIndex()); };
  PanelOngletServeur = CreerPanel(this, TabSheetVestralServeur, alClient, 0, 0, 776, 364);
  PanelVoirLesConnexions = CreerPanel(this, TabSheetVoirLesConnexions, alClient, 0, 0, 776, 364);

  GroupBoxNiveauSecurite =
      Groupe(this, PanelOngletServeur, 0, 0, 776, 142, TraduireCle("EcnParametreSecuriteClientServeurNiveauSecurite"));
  TrackBarNiveauSecurite = new TTrackBar(this);
  TrackBarNiveauSecurite->SetParent(GroupBoxNiveauSecurite);
  TrackBarNiveauSecurite->SetBounds(14, 26, 330, 34);
  TrackBarNiveauSecurite->SetColor(clBtnFace);
  // Starts at position 3 within 1 to 4. The handler is attached further down, so this first
  // position is not reported as a change.
  TrackBarNiveauSecurite->SetParams(3, 1, 4);
  for (int i = 0; i < 4; ++i) {
    LabelsNiveaux[i] =
        CreerLabel(this, GroupBoxNiveauSecurite, 0, 64, TraduireCle(ClesCaptionsNiveaux[i]), 12);
    // Each caption centred under its tick.
    const int lCentre = TrackBarNiveauSecurite->Left() + TrackBarNiveauSecurite->XDePosition(i + 1);
    // The left edge never goes below 4: a caption 60 wide centred on 20 would start at -10 and is
    // moved to 4.
    LabelsNiveaux[i]->SetLeft(std::max(4, lCentre - LabelsNiveaux[i]->Width() / 2));
    for (int k = 0; k < 3; ++k) textesNiveaux_[i][k] = TraduireCle(ClesNiveaux[i][k]);
  }
  LabelTitreTexteNiveauSecurite = CreerLabel(this, GroupBoxNiveauSecurite, 400, 8, "", 12, fsBold, clNavy);
  LabelProtectionDesIdentifiants = Note(this, GroupBoxNiveauSecurite, 400, 30, 374, "");
  LabeljournalisationSaturation = Note(this, GroupBoxNiveauSecurite, 400, 66, 374, "");
  LabelLimitationDuNombreDeTentative = Note(this, GroupBoxNiveauSecurite, 400, 102, 374, "");

  GroupBoxadressevestralnet = Groupe(this, PanelOngletServeur, 0, 146, 253, 218, "Adresses de VESTRAL.net");
  Labelautoriservestralnet =
      Note(this, GroupBoxadressevestralnet, 8, 22, 240, "Autoriser VESTRAL.net uniquement depuis ces adresses :");
  GroupBoxPrivilegiees = Groupe(this, PanelOngletServeur, 261, 146, 254, 218,
                                TraduireCle("EcnParametreSecuriteClientServeurAdressesPrivilegiees"));
  LabelSaisissezAdressesPrivilegiees =
      Note(this, GroupBoxPrivilegiees, 8, 22, 240,
           "Aucun contr\xF4le n'est effectu\xE9 lors de la connexion de ces adresses au Relais");
  GroupBoxAddressesControlees = Groupe(this, PanelOngletServeur, 523, 146, 253, 218,
                                       "Adresses contr\xF4l\xE9"
                                       "es");
  RadioButtonadresseautorisation = new TRadioButton(this);
  RadioButtonadresseautorisation->SetParent(GroupBoxAddressesControlees);
  RadioButtonadresseautorisation->SetBounds(8, 22, 240, 18);
  RadioButtonadresseautorisation->SetCaption("G\xE9rer les adresses par autorisation");
  RadioButtonadresseinterdiction = new TRadioButton(this);
  RadioButtonadresseinterdiction->SetParent(GroupBoxAddressesControlees);
  RadioButtonadresseinterdiction->SetBounds(8, 40, 240, 18);
  RadioButtonadresseinterdiction->SetCaption("G\xE9rer les adresses par interdiction");
  // The initial mode must agree with the PS_Interdite tag given to the third list below;
  // ActualiserModeAdresses reads this button alone to tell the mode.
  RadioButtonadresseinterdiction->SetChecked(true);
  LabelAdressesInterditesClient = Note(this, GroupBoxAddressesControlees, 8, 60, 240, "");
  LabelLesAutreAdresses = Note(this, GroupBoxAddressesControlees, 8, 186, 240, "");

  // The Tag ties a list to its kind of range. It is read again at each paint, entry and deletion,
  // so changing it later is enough to make the list show another kind.
  auto liste = [this](TWinControl* aParent, int y, int h, int aTag) {
    auto* l = new TKalStringList(this);
    l->SetParent(aParent);
    l->SetBounds(8, y, 240, h);
    l->Tag = aTag;
    PreparerListe(l);
    return l;
  };
  KalStringListSaisissezIPPosteNet = liste(GroupBoxadressevestralnet, 56, 122, PS_VestralNet);
  KalStringListAdressesPrivilegieesClient = liste(GroupBoxPrivilegiees, 56, 154, PS_Privilegiees);
  KalStringListAdresseInterditeCLient = liste(GroupBoxAddressesControlees, 92, 92, PS_Interdite);
  CheckBoxVestralNetInterdireClient = new TCheckBox(this);
  CheckBoxVestralNetInterdireClient->SetParent(GroupBoxadressevestralnet);
  CheckBoxVestralNetInterdireClient->SetBounds(8, 186, 18, 18);
  // The caption is a label beside the box: the group is too narrow for it on one line.
  auto* lLegende = Note(this, GroupBoxadressevestralnet, 28, 184, 220, "Interdire VESTRAL client depuis ces adresses");
  // Makes the text act like the box beside it. The box's state is tested because DesactiverSaisie
  // does not disable this label, and SurModificationCheckBox is called by hand because a click
  // here does not raise the box's OnMouseUp.
  lLegende->OnClick = [this](TObject*) {
    if (!CheckBoxVestralNetInterdireClient->Enabled()) return;
    CheckBoxVestralNetInterdireClient->SetChecked(!CheckBoxVestralNetInterdireClient->Checked());
    SurModificationCheckBox();
  };

  TrackBarNiveauSecurite->OnChange = [this](TObject*) { ChangerLeNiveauDeSecurite(); };
  // Listening to the mouse button means that the SetChecked calls made by ChargerTexte do not come
  // through here as changes by the user.
  for (TControl* c : std::initializer_list<TControl*>{CheckBoxVestralNetInterdireClient, RadioButtonadresseautorisation,
                                                      RadioButtonadresseinterdiction})
    c->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { SurModificationCheckBox(); };

  // ChangerLeNiveauDeSecurite ends with Signaler, which must stay silent while the page is only
  // being set up.
  chargement_ = true;
  ChangerLeNiveauDeSecurite();
  ActualiserModeAdresses();
  ActualiserListes();
  chargement_ = false;
  ChoisirOnglet(0);
}

void TFicheParametreSecuriteClientServeur::PreparerListe(TKalStringList* l) {
  using namespace EcnParametreSecurite_detail;
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -12;
  l->SetFixedCols(0);
  l->SetDefaultRowHeight(18);
  l->SetScrollBars(ssVertical);
  l->SetColor(clWhite);
  l->SetKalOptions(AvecSuppression);
  // Whatever columns the list had go first, so it ends up with exactly the two added below: start
  // and end of a range.
  l->SupprimerColonnes();
  for (int k = 0; k < 2; ++k) {
    const std::string titre =
        TraduireCle(k == 0 ? "EcnParametreSecuriteClientServeurDe" : "EcnParametreSecuriteClientServeurA");
    l->AjouterColonne(
        k == 0 ? "ColIp1" : "ColIp2", 100,
        [titre](TKalCustomList* ll, int, int, TRect& r, TListKalDrawState) {
          ll->Canvas().Font.Style = fsBold;
          DessinerTexteCentreEnRelief(ll->Canvas(), r, titre, false);
        },
        nullptr,
        [this, l, k](TKalCustomList* ll, int, int aRow, TRect& r, TListKalDrawState) {
          // Row 0 holds the titles, row 1 is the creation line and the ranges start at row 2, so
          // row 4 shows the range of rank 2. The creation line shows the first address while the
          // second is awaited.
          if (aRow == 1) {
            if (k == 0 && !PremiereAdresseSaisie.empty())
              DessinerTexteCellule(ll->Canvas(), r, 4, 0, PremiereAdresseSaisie, DT_LEFT | DT_VCENTER);
            return;
          }
          const PlageAdresses* p = Plage(l->Tag, aRow - 2);
          // Nothing is drawn for a row that has no range of this kind.
          if (!p) return;
          ll->Canvas().Font.Style = fsBold;
          ll->Canvas().Font.Color = CouleurGenre(l->Tag);
          DessinerTexteCellule(ll->Canvas(), r, 4, 0, k == 0 ? p->Debut.Texte() : p->Fin.Texte(), DT_LEFT | DT_VCENTER);
        },
        nullptr, titre);
  }
  l->SurSuppression = [this, l](TObject*) { SupprimerPlageSelectionnee(l); };
  // A double click on the creation line asks for both ends of a range in turn. The second entry
  // starts out with the first address, so a range of one address only needs confirming. Giving up
  // an entry stops at once, and an empty PremiereAdresseSaisie after AdresseSaisie means that the
  // address was refused or the range is complete.
  l->OnDblClick = [this, l](TObject*) {
    if (!l->Enabled() || l->CelluleCourante().Y != 1) return;
    for (int col = 0; col < 2; ++col) {
      std::string t = col == 1 ? PremiereAdresseSaisie : std::string();
      TypeToucheDeValidation touche = tvAucune;
      if (!SaisirDansCellule(l, 0, col, 1, 15, true, false, nullptr, touche, t)) return;
      AdresseSaisie(l, col, t);
      if (PremiereAdresseSaisie.empty()) return;
    }
  };
}

// Counts the ranges of one kind; ActualiserListes derives the height of each list from it.
int TFicheParametreSecuriteClientServeur::NombrePlages(int32_t aGenre) const {
  return static_cast<int>(
      std::count_if(Plages.begin(), Plages.end(), [aGenre](const PlageAdresses& p) { return p.Genre == aGenre; }));
}

// Finds the range of rank aRang, from 0, among those of one kind. The rank goes down only on a
// matching Genre, thanks to the order of the two tests: with kinds 0, 0, 2, 2, Plage(2, 1) is the
// fourth element. A rank out of range gives nullptr. The pointer leads into Plages and must not be
// kept across an insertion or a deletion.
const PlageAdresses* TFicheParametreSecuriteClientServeur::Plage(int32_t aGenre, int aRang) const {
  for (const PlageAdresses& p : Plages)
    if (p.Genre == aGenre && aRang-- == 0) return &p;
  return nullptr;
}

// Switches the third list between forbidden and authorised addresses by changing its Tag. The
// ranges of the other mode stay in Plages, hidden but still written by TexteParametresPage.
// ActualiserListes must follow, as the number of rows depends on the Tag.
void TFicheParametreSecuriteClientServeur::ActualiserModeAdresses() {
  const bool lInterdiction = RadioButtonadresseinterdiction->Checked();
  KalStringListAdresseInterditeCLient->Tag = lInterdiction ? PS_Interdite : PS_Autorise;
  LabelAdressesInterditesClient->SetCaption(
      lInterdiction ? "Saisissez les adresses depuis lesquelles aucune application ne peut se connecter au relais."
                    : "Saisissez les adresses depuis lesquelles les applications peuvent se connecter au relais.");
  LabelLesAutreAdresses->SetCaption(lInterdiction ? "Les autres adresses sont autoris\xE9"
                                                    "es et soumises au contr\xF4le des adresses IP."
                                                  : "Les autres adresses ( non privil\xE9gi\xE9"
                                                    "es ) sont interdites.");
}

// Also drops a first address still waiting for its second one. The two extra rows are the titles
// and the creation line: 3 ranges make 5 rows.
void TFicheParametreSecuriteClientServeur::ActualiserListes() {
  PremiereAdresseSaisie.clear();
  for (auto* l : {KalStringListSaisissezIPPosteNet, KalStringListAdressesPrivilegieesClient,
                  KalStringListAdresseInterditeCLient}) {
    l->SetRowCount(NombrePlages(l->Tag) + 2);
    l->InvaliderListe();
  }
}

// Sends the full settings text, not just what changed, so the receiver needs no earlier state.
// Does nothing during loading or when no handler is set.
void TFicheParametreSecuriteClientServeur::Signaler() {
  if (!chargement_ && SurModificationParametres) SurModificationParametres(this, TexteParametresPage());
}

// Handles one validated cell of the creation line. The first address is only remembered; the
// second completes the range and stores it under the kind given by the list's Tag.
void TFicheParametreSecuriteClientServeur::AdresseSaisie(TKalStringList* aListe, int aColonne,
                                                         const std::string& aTexte) {
  // A refused second address also discards the first, so the entry starts again from the
  // beginning.
  if (!TClassBlackListageClientServeur::EstAdresseIp(aTexte)) {
    MessageKal(true, "Adresse invalide", "", gmkNormal, bmkFermer);
    PremiereAdresseSaisie.clear();
    aListe->InvaliderListe();
    return;
  }
  // A second address that arrives with no first one remembered is taken as the first, so a range
  // is never stored with an empty start.
  if (aColonne == 0 || PremiereAdresseSaisie.empty()) {
    PremiereAdresseSaisie = aTexte;
    aListe->InvaliderListe();
    return;
  }
  PlageAdresses p{};
  p.Debut = PremiereAdresseSaisie;
  p.Fin = aTexte;
  p.Genre = aListe->Tag;
  // Duplicates are found by comparing the texts of both ends, and only within the same kind: the
  // same range may exist as both forbidden and authorised.
  const bool lExiste = std::any_of(Plages.begin(), Plages.end(), [&](const PlageAdresses& q) {
    return q.Genre == p.Genre && q.Debut.Texte() == p.Debut.Texte() && q.Fin.Texte() == p.Fin.Texte();
  });
  if (!lExiste) {
    // Inserts before the first higher kind, which keeps Plages grouped and puts the new range last
    // in its own list. With kinds 0, 2, 3, a new range of kind 2 goes between the 2 and the 3;
    // with no higher kind, it goes at the end.
    auto it = std::find_if(Plages.begin(), Plages.end(), [&](const PlageAdresses& q) { return q.Genre > p.Genre; });
    Plages.insert(it, p);
  }
  PremiereAdresseSaisie.clear();
  ActualiserListes();
  Signaler();
}

// Deletes the selected range of the list, then refreshes the lists and reports the change.
void TFicheParametreSecuriteClientServeur::SupprimerPlageSelectionnee(TKalStringList* aListe) {
  if (aListe->GetNombreSelectionnes() == 0) return;
  // Data rows from 1: row 1 is the creation line, ranges follow.
  const int lRang = aListe->GetLigneSelectionnee(1) - 2;
  // Counts down over the ranges of this kind only, as Plage does: row 4 gives 2, hence the third
  // one. The creation line gives -1, which never meets zero, so nothing is erased.
  int n = lRang;
  for (auto it = Plages.begin(); it != Plages.end(); ++it)
    if (it->Genre == aListe->Tag && n-- == 0) {
      // The erase invalidates the iterator, so the loop must be left right after it.
      Plages.erase(it);
      break;
    }
  aListe->ViderSelection();
  ActualiserListes();
  Signaler();
}

// Brings the captions, the title and the three notes in line with the track bar, then reports the
// change. The position is held within 1 to 4 before 1 is taken off, so it always fits the tables.
void TFicheParametreSecuriteClientServeur::ChangerLeNiveauDeSecurite() {
  using namespace EcnParametreSecurite_detail;
  const int n = std::clamp(TrackBarNiveauSecurite->Position(), 1, 4) - 1;
  for (int i = 0; i < 4; ++i) {
    LabelsNiveaux[i]->Font().Style = i == n ? fsBold : 0;
    // Red is kept for the first level, and only while it is the one selected.
    LabelsNiveaux[i]->Font().Color = (i == 0 && n == 0) ? clRed : clBlack;
    LabelsNiveaux[i]->SetCaption(LabelsNiveaux[i]->Caption());
  }
  LabelTitreTexteNiveauSecurite->SetCaption(TraduireCle(ClesTitresNiveaux[n]));
  LabelProtectionDesIdentifiants->SetCaption(textesNiveaux_[n][0]);
  LabeljournalisationSaturation->SetCaption(textesNiveaux_[n][1]);
  LabelLimitationDuNombreDeTentative->SetCaption(textesNiveaux_[n][2]);
  Signaler();
}

// The text sent by Signaler comes from the buttons and from Plages, not from the lists, so it can
// go out before they are refreshed. The mode must be updated before the lists, because it sets the
// Tag they are counted by.
void TFicheParametreSecuriteClientServeur::SurModificationCheckBox() {
  Signaler();
  ActualiserModeAdresses();
  ActualiserListes();
}

// Only the second tab asks for data, and it asks each time it is chosen, not just the first time.
void TFicheParametreSecuriteClientServeur::ChoisirOnglet(int aOnglet) {
  PageControlSecurite->SetActivePageIndex(aOnglet);
  if (aOnglet == 1 && SurVoirConnexions) SurVoirConnexions(this);
}

// Reads key:value items separated by semicolons. Plages is emptied first, whereas a setting whose
// key is absent keeps its present state and an unknown key is ignored. The controls changed here
// may fire their own handlers, which is why chargement_ is raised before anything else.
void TFicheParametreSecuriteClientServeur::ChargerTexte(const std::string& aTexte) {
  chargement_ = true;
  Plages.clear();
  std::string lTexte = aTexte;
  while (true) {
    std::string lItem = TClassParametreSecuriteClientServeur::Decouper(lTexte, ";");
    // The first empty item ends the reading: it is the double semicolon that TexteParametresPage
    // writes at the end, or the end of the text.
    if (lItem.empty()) break;
    std::string lValeur = lItem;
    const std::string lCle = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":");
    if (lCle == "VestralNetInterdireClient")
      CheckBoxVestralNetInterdireClient->SetChecked(lValeur == "1");
    else if (lCle == "VestralRelaisInterdireClient")
      InterdireClientRelais = lValeur == "1";
    else if (lCle == "VestralGererParInterdiction") {
      // Both buttons are set explicitly, so the choice does not depend on one of them releasing
      // the other.
      RadioButtonadresseinterdiction->SetChecked(lValeur == "1");
      RadioButtonadresseautorisation->SetChecked(lValeur != "1");
    } else if (lCle == "NiveauSecurite") {
      int v = 0;
      try {
        std::size_t n = 0;
        v = std::stoi(lValeur, &n);
        // Text left after the number counts as an error: "3a" is read as 3 with 1 of 2 characters
        // used. The exception is caught just below and leaves as the same EConvertError as text
        // that is no number at all.
        if (n != lValeur.size()) throw std::invalid_argument(lValeur);
      } catch (const std::exception&) {
        // The flag must come down before the throw, or later changes by the user would no longer
        // be reported.
        chargement_ = false;
        throw EConvertError("'" + lValeur + "' n'est pas une valeur enti\xE8re correcte");
      }
      TrackBarNiveauSecurite->SetPosition(v);
    } else {
      // The key itself names the kind of range, so it is compared with the key of each of the five
      // kinds.
      for (int32_t g = 0; g < 5; ++g) {
        if (lCle != CleSectionPlage(g)) continue;
        PlageAdresses p{};
        p.Debut = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":").substr(0, 15);
        p.Fin = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":").substr(0, 15);
        p.Genre = g;
        const bool lExiste = std::any_of(Plages.begin(), Plages.end(), [&](const PlageAdresses& q) {
          return q.Genre == g && q.Debut.Texte() == p.Debut.Texte() && q.Fin.Texte() == p.Fin.Texte();
        });
        if (!lExiste) {
          // Same placement rule as in AdresseSaisie, so ranges stay grouped by kind even if the
          // text mixes them, and keep their order within a kind.
          auto it = std::find_if(Plages.begin(), Plages.end(), [&](const PlageAdresses& q) { return q.Genre > g; });
          Plages.insert(it, p);
        }
      }
    }
  }
  ChangerLeNiveauDeSecurite();
  ActualiserListes();
  ActualiserModeAdresses();
  // Counted again because ActualiserModeAdresses may just have changed the Tag of the third list,
  // and so which ranges it shows.
  ActualiserListes();
  chargement_ = false;
}

// Writes the page in the format read by ChargerTexte. With level 3, both bans off, management by
// prohibition and no range, it gives
// NiveauSecurite:3;VestralNetInterdireClient:0;VestralRelaisInterdireClient:0;VestralGererParInterdiction:1;;
// in one piece.
std::string TFicheParametreSecuriteClientServeur::TexteParametresPage() const {
  std::string t = "NiveauSecurite:" + std::to_string(TrackBarNiveauSecurite->Position()) + ";";
  t += std::string("VestralNetInterdireClient:") + (CheckBoxVestralNetInterdireClient->Checked() ? "1" : "0") + ";";
  // This setting has no control on the page: it is kept from ChargerTexte and written back so that
  // saving does not lose it.
  t += std::string("VestralRelaisInterdireClient:") + (InterdireClientRelais ? "1" : "0") + ";";
  t += std::string("VestralGererParInterdiction:") + (RadioButtonadresseinterdiction->Checked() ? "1" : "0") + ";";
  for (const PlageAdresses& p : Plages)
    t += std::string(CleSectionPlage(p.Genre)) + ":" + p.Debut.Texte() + ":" + p.Fin.Texte() + ":;";
  // The extra semicolon makes the empty item on which ChargerTexte stops.
  return t + ";";
}

// Blocks editing but leaves the tabs usable, so the connections can still be viewed. The double
// click on a list and the click on the check box's label test Enabled themselves. ActiverSaisie
// goes through the same controls: one added here must be added there, or it would stay disabled.
void TFicheParametreSecuriteClientServeur::DesactiverSaisie() {
  for (TControl* c : std::initializer_list<TControl*>{
           TrackBarNiveauSecurite, CheckBoxVestralNetInterdireClient, KalStringListSaisissezIPPosteNet,
           KalStringListAdressesPrivilegieesClient, KalStringListAdresseInterditeCLient, RadioButtonadresseautorisation,
           RadioButtonadresseinterdiction})
    c->SetEnabled(false);
}

void TFicheParametreSecuriteClientServeur::ActiverSaisie() {
  for (TControl* c : std::initializer_list<TControl*>{
           TrackBarNiveauSecurite, CheckBoxVestralNetInterdireClient, KalStringListSaisissezIPPosteNet,
           KalStringListAdressesPrivilegieesClient, KalStringListAdresseInterditeCLient, RadioButtonadresseautorisation,
           RadioButtonadresseinterdiction})
    c->SetEnabled(true);
}

// The form pointer, the flag and the panel go together to the page helper, and
// FermerParametresSecurite must name the same ones.
void AfficherParametresSecurite(TWinControl* aHote) {
  OuvrirPageRelais(FicheParametreSecurite, ParametresSecuriteAffiche,
                   &TFicheParametreSecuriteClientServeur::KalPanelPrincipal, aHote);
}

void FermerParametresSecurite() {
  FermerPageRelais(FicheParametreSecurite, ParametresSecuriteAffiche,
                   &TFicheParametreSecuriteClientServeur::KalPanelPrincipal);
}
