#include "tables/grille/FicheGrilleAbsRet.h"

#include <algorithm>
#include <cmath>

#include "core/Domaine.h"
#include "platform/Format.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Retards.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/VueElevesGrille.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/Motifs.h"
#include "tables/viescolaire/Dispenses.h"
#include "ui/EcnChoixDate.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/Grille.h"
#include "ui/Ressources.h"
#include "ui/Saisies.h"
#include "ui/VCLBtns.h"
#include "ui/VclCouleurs.h"
#include "ui/ZelSaisie.h"
#include "ui/vcleddom.h"
#include "ui/vclliste.h"
#include "users/Droits.h"

VESTRAL_CLASSE_IMPL(TFicheGrilleAbsRet, TForm)

TypeDispositionJours DispositionPanneauxJours(int32_t aLargeurPanneau, int32_t aLargeurTitresLignes,
                                              int32_t aMargeDroite, int32_t aBarre, int32_t aJoursAffiches,
                                              int32_t aHauteurTitresColonnes) {
  TypeDispositionJours d;
  if (aJoursAffiches <= 0) return d;
  d.Largeur = (aLargeurPanneau - aLargeurTitresLignes - aMargeDroite - aBarre) / aJoursAffiches;
  for (int32_t j = 0; j < 7; ++j)
    d.GaucheRepas[static_cast<size_t>(j)] = aLargeurTitresLignes + j * d.Largeur + (d.Largeur - 70) / 2;
  d.GaucheFleche[0] = aLargeurTitresLignes;
  d.GaucheFleche[1] = aLargeurTitresLignes + d.Largeur;
  for (size_t j = 2; j < 7; ++j) d.GaucheFleche[j] = d.GaucheFleche[j - 1] + d.Largeur - 1;
  d.HautFleche = aHauteurTitresColonnes - 15;
  return d;
}

bool SaisirDansCellule(TControl* aControle, const TRect& aCellule, const std::string& aTexte, int aLongueur,
                       std::string& aSaisie) {
  TForm f;
  f.BorderStyle = bsfNone;
  const TPoint o = aControle ? aControle->ClientToScreen(TPoint{aCellule.Left, aCellule.Top}) : TPoint{};
  f.SetBounds(o.X, o.Y, std::max(aCellule.Width(), 40), std::max(aCellule.Height(), 18));
  auto* e = new TEdit(&f);
  e->SetParent(&f);
  e->SetAlign(alClient);
  e->MaxLength = aLongueur;
  e->SetText(aTexte);
  e->OnKeyDown = [&f](TObject*, uint16_t& aTouche, TShiftState) {
    if (aTouche == VK_RETURN) f.SetModalResult(mrOk), aTouche = 0;
    else if (aTouche == VK_ESCAPE) f.SetModalResult(mrCancel), aTouche = 0;
  };
  f.OnShow = [e](TObject*) { e->SetFocus(); };
  if (f.ShowModal() != mrOk) return false;
  aSaisie = e->Text();
  return true;
}

TFicheGrilleAbsRet::TFicheGrilleAbsRet(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(TraduireCle("EcnAffGrilleAbsRetEleve"));
  SetBounds(0, 0, 1000, 700);
  PanelHaut = new TPanel(this);
  PanelHaut->SetParent(this);
  PanelHaut->SetAlign(alTop);
  PanelHaut->SetHeight(24);
  LabelTitre = new TLabel(this);
  LabelTitre->SetParent(PanelHaut);
  LabelTitre->SetBounds(6, 5, 900, 14);
  LabelTitre->Font().Style = fsBold;
  PanelHaut->SetHeight(26);
  LabelTitre->SetBounds(6, 6, 640, 14);
  LabelEleves = new TLabel(this);
  LabelEleves->SetParent(PanelHaut);
  LabelEleves->SetBounds(6, 6, 120, 14);
  LabelEleves->SetVisible(false);
  ComboEleves = new TComboBox(this);
  ComboEleves->SetParent(PanelHaut);
  ComboEleves->SetBounds(130, 1, 260, 24);
  ComboEleves->SetVisible(false);
  ComboMotifsAbsence = new TComboBox(this);
  ComboMotifsAbsence->SetParent(PanelHaut);
  ComboMotifsAbsence->SetBounds(660, 1, 320, 24);
  ComboMotifsAbsence->ItemHeight = 20;
  ComboMotifsAbsence->OnDrawItem = [this](TComboBox*, TCanvas& C, int i, const TRect& R, bool) {
    DessinerMotif(C, i, R);
  };
  ComboMotifsAbsence->OnChange = [this](TObject*) { MotifChoisi(ComboMotifsAbsence->ItemIndex()); };
  ComboMotifsAbsence->OnKeyDown = [](TObject*, uint16_t& aTouche, TShiftState) { MotifTouche(aTouche); };

  PanelListes = new TPanel(this);
  PanelListes->SetParent(this);
  PanelListes->SetAlign(alBottom);
  PanelListes->SetHeight(220);
  PanelTotaux = new TPanel(this);
  PanelTotaux->SetParent(PanelListes);
  PanelTotaux->SetAlign(alTop);
  PanelTotaux->SetHeight(20);
  LabelTotaux = new TLabel(this);
  LabelTotaux->SetParent(PanelTotaux);
  LabelTotaux->SetBounds(6, 3, 120, 14);
  ValeurTotaux = new TLabel(this);
  ValeurTotaux->SetParent(PanelTotaux);
  ValeurTotaux->SetBounds(130, 3, 160, 14);
  PanelTotaux->SetHeight(40);
  for (size_t n = 0; n < 2; ++n) {
    const int y = 3 + static_cast<int>(n) * 18;
    auto etiquette = [this, y](int x, int w) {
      auto* l = new TLabel(this);
      l->SetParent(PanelTotaux);
      l->SetBounds(x, y, w, 14);
      return l;
    };
    NomResponsable[n] = etiquette(440, 200);
    TelephoneResponsable[n] = etiquette(644, 110);
    SMSResponsable[n] = new TCheckBox(this);
    SMSResponsable[n]->SetParent(PanelTotaux);
    SMSResponsable[n]->SetBounds(758, y - 1, 52, 16);
    SMSResponsable[n]->SetCaption(TraduireCle("EcnAffGrilleAbsRetEleveSMS"));
    AutreTelephoneResponsable[n] = etiquette(814, 110);
  }
  BtnPhoto = new TButton(this);
  BtnPhoto->SetParent(PanelTotaux);
  BtnPhoto->SetBounds(360, 8, 60, 24);
  BtnPhoto->SetCaption(TraduireCle("EcnAffGrilleAbsRetElevePhoto"));
  BtnPhoto->OnClick = [this](TObject*) {
    // Shows or hides the photo frame of the layout.
    auto& lPosition = PositionsPhoto[PleinEcran ? 6 : 5];
    lPosition.Affichee = lPosition.Affichee ? 0 : 1;
    if (EnsembleElevesAbsences.size() == 1) AfficherPhotoEleve(EnsembleElevesAbsences.front(), PleinEcran ? 6 : 5);
    else if (TFenetrePhoto* f = FenetrePhoto()) f->SetVisible(false);
  };
  // Reopens the pupil's latest absence (shown by the list refresh).
  BtnRouvrir = new TButton(this);
  BtnRouvrir->SetParent(PanelTotaux);
  BtnRouvrir->SetBounds(296, 8, 60, 24);
  BtnRouvrir->SetVisible(false);
  BtnRouvrir->OnClick = [this](TObject*) { RouvrirDerniereAbsence(); };
  ListeTotaliteAbsRet = new TKalStringList(this);
  ListeTotaliteAbsRet->SetParent(PanelListes);
  ListeTotaliteAbsRet->SetAlign(alRight);
  ListeTotaliteAbsRet->SetWidth(260);
  ListeTotaliteAbsRet->SetFixedCols(0);
  ListeTotaliteAbsRet->SetColor(clWhite);
  ListeAbsRet = new TKalStringList(this);
  ListeAbsRet->SetParent(PanelListes);
  ListeAbsRet->SetAlign(alClient);
  ListeAbsRet->SetFixedCols(0);
  ListeAbsRet->SetColor(clWhite);

  PanelRepas = new TPanel(this);
  PanelRepas->SetParent(this);
  PanelRepas->SetAlign(alBottom);
  PanelRepas->SetHeight(22);
  PanelRepas->BevelOuter = bvNone;
  for (size_t j = 0; j < 7; ++j) {
    PanelRepasJour[j] = new TPanel(this);
    PanelRepasJour[j]->SetParent(PanelRepas);
    PanelRepasJour[j]->BevelOuter = bvNone;
    RepasMidi[j] = new TCheckBox(this);
    RepasMidi[j]->SetParent(PanelRepasJour[j]);
    RepasMidi[j]->SetBounds(2, 2, 32, 16);
    RepasSoir[j] = new TCheckBox(this);
    RepasSoir[j]->SetParent(PanelRepasJour[j]);
    RepasSoir[j]->SetBounds(36, 2, 32, 16);
    RepasMidi[j]->OnClick = [this, j](TObject*) { CliquerRepas(j, BitRepasMidi, RepasMidi[j]); };
    RepasSoir[j]->OnClick = [this, j](TObject*) { CliquerRepas(j, BitRepasSoir, RepasSoir[j]); };
  }
  PanelRepas->SetVisible(false);

  PanelSemaines = new TPanel(this);
  PanelSemaines->SetParent(this);
  PanelSemaines->SetAlign(alTop);
  PanelSemaines->SetHeight(30);
  PanelSemaines->BevelOuter = bvNone;
  DomaineSemaines = new TKalDomaine(this);
  DomaineSemaines->SetParent(PanelSemaines);
  DomaineSemaines->NombreSemaines = 52;
  DomaineSemaines->LargeurColonneTitre = 90;
  DomaineSemaines->SetAlign(alClient);
  // The caption (the calendar's first date) on yellow in the title column.
  DomaineSemaines->ColonneTitre()->OnPaint = [this](TObject*) {
    TGraphicPanel* t = DomaineSemaines->ColonneTitre();
    TCanvas& c = t->Canvas();
    c.Brush.Color = clYellow;
    c.Brush.Style = bsSolid;
    c.FillRect(Rect(0, 0, t->Width(), t->Height()));
    c.Font.Color = clBlack;
    const std::string lLegende = DomaineSemaines->DateDebut != 0 ? DateToStr(DomaineSemaines->DateDebut) : "";
    DessinerTexteTransparent(c, Rect(0, 0, t->Width(), t->Height()), lLegende,
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  DomaineSemaines->OnSelectionChange = [this](TObject*) { SemainesChoisies(); };

  PanelGrille = new TPanel(this);
  PanelGrille->SetParent(this);
  PanelGrille->SetAlign(alClient);
  PanelGrille->BevelOuter = bvNone;
  for (size_t j = 0; j < 7; ++j) {
    PanelFleche[j] = new TPanel(this);
    PanelFleche[j]->SetParent(PanelGrille);
    PanelFleche[j]->SetBounds(0, 0, 16, 14);
    PanelFleche[j]->BevelOuter = bvNone;
    BtnFleche[j] = new TKalSpeedButton(this);
    BtnFleche[j]->SetParent(PanelFleche[j]);
    BtnFleche[j]->SetBounds(0, 0, 16, 14);
    BtnFleche[j]->OnClick = [this, j](TObject*) { CliquerFleche(static_cast<int32_t>(j)); };
    PanelFleche[j]->SetVisible(false);
  }

  TypeProceduresEcranGrille& p = ProceduresEcranGrille();
  p.RafraichirGrille = [this] {
    if (Grille) Grille->GrilleRafraichir();
    if (ControleGrille) ControleGrille->Invalidate();
  };
  p.InvaliderPlaces = [this](int32_t aDe, int32_t aA) {
    const int32_t n = Parametres().PlacesParJour;
    if (!Grille || n <= 0) return;
    if (aDe > aA) std::swap(aDe, aA);
    aDe = std::max(aDe, 0);
    if (aA < 0) return;
    // Day by day: the first from its place, whole days between, the last up to its place.
    for (int32_t c = aDe / n; c <= aA / n; ++c) {
      const int32_t r0 = c == aDe / n ? aDe % n : 0, r1 = c == aA / n ? aA % n : n - 1;
      Grille->GrilleInvaliderZone(TPoint{c, r0}, TPoint{c, r1});
    }
  };
  p.CurseurInterdit = [this](bool aInterdit) {
    if (Grille) Grille->GrilleAffecterCurseur(aInterdit ? crNoDrop : crDefault);
  };
  p.ListeRafraichie = [this] { ActualiserListes(); };
  p.ActualiserBoutonsJours = [this] { ActualiserBoutonsJours(); };
  p.EffacerSelectionListe = [this] { ListeAbsRet->ViderSelection(); };
  ProceduresGrilleAbsRet().ListeModifiee = [this] { ActualiserListes(); };
  ProceduresGrilleAbsRet().GrilleModifiee = [this] { Rafraichir(); };
  // Report half-days in the grade field (0 to 99,00, validated on leaving it); lateness
  // minutes in the in-place numeric field (3 characters).
  ProceduresGrilleAbsRet().SaisirDemiJournees = [this](const std::string& t, const TRect& R, std::string& s) {
    ValeurNote v = TexteVersNote(t);
    uint8_t lResultat = 0;
    if (!SaisirNoteOuCoefficient(ListeAbsRet, R, true, 0, 0, 0x6300, true, &ToucheValidationParDefaut, lResultat, v))
      return false;
    s = NoteVersTexteSimple(v, false);
    return true;
  };
  ProceduresGrilleAbsRet().SaisirDuree = [this](const std::string& t, const TRect& R, std::string& s, bool& q) {
    TypeToucheDeValidation lSortie = tvAucune;
    s = t;
    const bool ok =
        SaisirDansRectangle(ListeAbsRet, tdsNumerique, R, false, 3, (ListeAbsRet->KalOptions() & AvecModification) != 0,
                            false, &ToucheValidationParDefaut, lSortie, s);
    q = (EtatFinSaisie & efsQuitte) != 0;
    return ok;
  };
  // The due date: no date, immediate or a day from today, in the centred date dialog.
  ProceduresGrilleAbsRet().ChoisirEcheance = [](TDateTime aProposee, TDateTime aMinimum, TDateTime& aReponse) {
    aReponse = aProposee;
    return ChoisirDate(TraduireCle("EcnAffPublipostageChoixEcheance"), TPoint{0, 0}, aReponse, aMinimum, 0, 2);
  };
}

TFicheGrilleAbsRet::~TFicheGrilleAbsRet() {
  ReinitialiserProceduresEcranGrille();
  ProceduresGrilleAbsRet().ChoisirEcheance = [](TDateTime, TDateTime, TDateTime&) { return false; };
  ProceduresGrilleAbsRet().SaisirDemiJournees = [](const std::string&, const TRect&, std::string&) { return false; };
  ProceduresGrilleAbsRet().SaisirDuree = [](const std::string&, const TRect&, std::string&, bool&) { return false; };
  ProceduresGrilleAbsRet().ListeModifiee = [] {};
  ProceduresGrilleAbsRet().GrilleModifiee = [] {};
}

TControl* TFicheGrilleAbsRet::CreerControleGrille(TWinControl* aParent) {
  auto* g = new TCustomGrille(this);
  g->SetParent(aParent);
  g->SetAlign(alClient);
  g->SetColor(clWhite);
  g->OnDessinerCellule = &TFicheGrilleAbsRet::DessinerCellule;
  g->OnEnfoncerCellule = [this](TCustomGrille*, int c, int r) {
    colonnePressee_ = c, lignePressee_ = r;
    GrillePression(c, r);
  };
  g->OnDeplacerCellule = [](TCustomGrille*, int c, int r) { GrilleDeplacement(c, r); };
  g->OnRelacherCellule = [this](TCustomGrille*, int c, int r) {
    GrilleRelachement(c, r);
    // A click without a drag on one pupil's grid takes the place's reason as the current one.
    if (c == colonnePressee_ && r == lignePressee_ && EnsembleElevesAbsences.size() == 1) GrilleClicUnique(c, r);
    colonnePressee_ = lignePressee_ = -1;
  };
  Grille = g;
  return g;
}

void TFicheGrilleAbsRet::DessinerCellule(TCustomGrille* aGrille, TCanvas& C, int aColonne, int aLigne,
                                         const TRect& R) {
  const int32_t w = PlaceDeCellule(aColonne, aLigne);
  // The same colours as the course blocks: grey where nothing is entered or can be.
  const TColor lCouleur = CouleurPlaceGrille(w);
  TRect r = R;
  r.Left += 1, r.Top += 1;
  C.Brush.Color = lCouleur;
  C.Brush.Style = bsSolid;
  C.FillRect(r);
  if (ExclusionDansColonneSemaine(w))
    DessinerExclusion(C, r, true, aLigne, aColonne, CouleurPlaceCourante(), aGrille);
  else if (RetardALaPlaceGrille(w))
    DessinerRetard(C, r, true, aLigne, aColonne, lCouleur, aGrille);
}

void TFicheGrilleAbsRet::DisposerGrille() {
  if (!Grille) return;
  const int32_t lPlaces = std::max(Parametres().PlacesParJour, 0), lJours = std::max(Parametres().JoursParSemaine, 0);
  const bool lEtroit = Screen().Width() < 800;
  Grille->GrilleAffecterNombreLignes(lPlaces);
  Grille->GrilleAffecterNombreColonnes(lJours);
  Grille->GrilleAffecterColonnesVisibles(lJours);
  Grille->GrilleAffecterHauteurMinimaleCellule(PleinEcran ? (lEtroit ? 6 : 10) : (lEtroit ? 8 : 12));
  Grille->GrilleAffecterLignesVisibles(std::min(lPlaces, PleinEcran ? 48 : 30));
  GrilleAffecterPremierJour(Grille, 1);
  GrilleCreerJours(Grille, lJours);
  GrilleAffecterModeTexte(Grille, ModeTexteGrilleAbsRet());
  if (!EnsembleElevesAbsences.empty()) ConflitPlaces = false;
  PreparerGrilleAbsences(Grille, DomaineDeLaGrille());
  LargeurTitresLignes = Grille->GrilleLargeurEnTeteLignes();
  HauteurTitresColonnes = Grille->GrilleHauteurEnTeteColonnes();
  MargeDroiteGrille = Grille->MargeDroite;
}

void TFicheGrilleAbsRet::ActualiserResponsables() {
  for (size_t n = 0; n < 2; ++n) {
    NomResponsable[n]->SetCaption("");
    TelephoneResponsable[n]->SetCaption("");
    AutreTelephoneResponsable[n]->SetCaption("");
    SMSResponsable[n]->SetVisible(false);
    SMSResponsable[n]->SetEnabled(false);
  }
  BtnPhoto->SetEnabled(DroitAccesPhotosEleves());
  // The photo frame shows the one pupil, in the layout's variant; it is cleared for several.
  if (EnsembleElevesAbsences.size() == 1)
    AfficherPhotoEleve(EnsembleElevesAbsences.front(), PleinEcran ? 6 : 5);
  else if (TFenetrePhoto* f = FenetrePhoto()) {
    f->Image->SetVisible(false);
    f->Etiquette->SetVisible(false);
  }
  if (EnsembleElevesAbsences.size() != 1 || !UniteEleve.Existe() || !UniteResponsable.Existe()) return;
  UniteEleve.EmpilerPosition();
  UniteResponsable.EmpilerPosition();
  if (UniteEleve.AllerA(EnsembleElevesAbsences.front()) &&
      UniteResponsable.AllerA(UniteEleve.Valeur32(DispositionEleve::Responsable))) {
    for (int32_t n = 1; n <= 2; ++n) {
      const size_t k = static_cast<size_t>(n - 1);
      std::string lNom, lPortable, lTexte;
      LibellePersonneResponsable(false, n, true, lNom, false);
      if (lNom.empty()) continue;
      NomResponsable[k]->SetCaption(lNom + " :");
      PortableResponsable(n, lPortable);
      FormaterNumeroTelephone(lPortable, lTexte);
      TelephoneResponsable[k]->SetCaption(lTexte);
      SMSResponsable[k]->SetVisible(!lPortable.empty());
      SMSResponsable[k]->SetChecked(AutorisationSMSResponsable(n) != 0);
      SMSResponsable[k]->SetEnabled(ProceduresEcranGrille().DroitSMSResponsables());
      FormaterNumeroTelephone(
          UniteResponsable.Texte(DispositionResponsable::Champ(n, DispositionPersonneResponsable::TelFixe), 20), lTexte);
      AutreTelephoneResponsable[k]->SetCaption(lTexte);
    }
  }
  UniteResponsable.DepilerPosition();
  UniteEleve.DepilerPosition();
}

void TFicheGrilleAbsRet::ActualiserChoixEleves() {
  ComboEleves->Clear();
  LabelEleves->SetVisible(PleinEcran);
  ComboEleves->SetVisible(PleinEcran);
  // The grid's title moves right of the chooser in the enlarged layout.
  LabelTitre->SetBounds(PleinEcran ? 400 : 6, 6, PleinEcran ? 250 : 640, 14);
  if (!PleinEcran) return;
  const char* lCle = GenreSaisieGrille == 0   ? "EcnAffGrilleAbsRetEleveAbsenceDe"
                     : GenreSaisieGrille == 1 ? "EcnAffGrilleAbsRetEleveRetardDe"
                                              : "EcnAffGrilleAbsRetEleveExclusionDe";
  LabelEleves->SetCaption(TraduireCle(lCle) + " ");
  const std::vector<uint32_t> lEleves = ElevesDeLaVueGrille();
  int lChoisi = -1;
  if (EnsembleElevesAbsences.size() >= 2) {
    ComboEleves->Items.push_back(TraduireCle("EcnAffGrilleAbsRetEleveLaSelection"));
    lChoisi = 0;
  }
  if (UniteEleve.Existe()) {
    UniteEleve.EmpilerPosition();
    for (uint32_t e : lEleves) {
      if (!UniteEleve.AllerA(e)) continue;
      std::string lNom;
      LibelleEleve(3, lNom);
      if (EnsembleElevesAbsences.size() == 1 && EnsembleElevesAbsences.front() == e)
        lChoisi = static_cast<int>(ComboEleves->Items.size());
      ComboEleves->Items.push_back(lNom);
    }
    UniteEleve.DepilerPosition();
  }
  ComboEleves->SetItemIndex(lChoisi);
}

void TFicheGrilleAbsRet::ActualiserRepas() {
  PanelRepas->SetVisible(false);
  if (GenreSaisieGrille != 0 || EnsembleElevesAbsences.size() != 1 ||
      TMethodesDomaine::NombreSemaines(DomaineDeLaGrille()) != 1 || ProfesseurConnecte != 0 || !UniteEleve.Existe())
    return;
  UniteEleve.EmpilerPosition();
  uint32_t lDrapeaux = 0;
  if (UniteEleve.AllerA(EnsembleElevesAbsences.front()) && UniteRegimeEleve.Existe()) {
    const uint32_t lRegime = UniteEleve.Valeur32(DispositionEleve::RegimeB);
    UniteRegimeEleve.EmpilerPosition();
    if (lRegime != 0 && UniteRegimeEleve.AllerA(lRegime))
      lDrapeaux = UniteRegimeEleve.Valeur32(DispositionRegimeEleve::Drapeaux) & 3u;
    UniteRegimeEleve.DepilerPosition();
  }
  if (lDrapeaux != 0) {
    const int32_t lSemaine = TMethodesDomaine::PremiereSemaine(DomaineDeLaGrille());
    const TDateTime lDebut =
        std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]) + (lSemaine - 1) * 7.0;
    for (int32_t d = 0; d < 7; ++d) {
      const size_t k = static_cast<size_t>(d);
      const int32_t j = d < Parametres().JoursParSemaine ? JourSemaineDeColonneGrille(d) : -1;
      const TDateTime lDate = lDebut + j;
      const bool lOuvert = j >= 0 && !EstJourFerie(lDate);
      // The day's meal absence ticks the boxes of its meals.
      const uint8_t lAbsents = lOuvert ? RepasAbsentsDEleve(EnsembleElevesAbsences.front(), lDate) : 0;
      datesRepas_[k] = lDate;
      RepasMidi[k]->SetVisible(lOuvert && (lDrapeaux & 1u) != 0);
      RepasSoir[k]->SetVisible(lOuvert && (lDrapeaux & 2u) != 0);
      RepasMidi[k]->SetChecked((lAbsents & BitRepasMidi) != 0);
      RepasSoir[k]->SetChecked((lAbsents & BitRepasSoir) != 0);
      RepasMidi[k]->SetEnabled(ModeAcces == 1);
      RepasSoir[k]->SetEnabled(ModeAcces == 1);
      PanelRepasJour[k]->SetVisible(j >= 0);
    }
    PanelRepas->SetVisible(true);
  }
  UniteEleve.DepilerPosition();
}

void TFicheGrilleAbsRet::CliquerRepas(size_t aJour, uint8_t aRepas, TCheckBox* aCase) {
  if (EnsembleElevesAbsences.size() != 1) return;
  const uint32_t lEleve = EnsembleElevesAbsences.front();
  // A refused or failed change shows the stored state again.
  if (!ChangerRepasGrille(lEleve, datesRepas_[aJour], aRepas, aCase->Checked()))
    aCase->SetChecked((RepasAbsentsDEleve(lEleve, datesRepas_[aJour]) & aRepas) != 0);
}

void TFicheGrilleAbsRet::ActualiserSemaines() {
  AffecterModeDomaine(DomaineSemaines, ModeChoixSemaineGrille);
  AffecterDateDebut(DomaineSemaines, DateToStr(std::floor(DateDePlace(0))));
  AffecterDomaineSelectionne(DomaineSemaines, DomaineDeLaGrille());
  AffecterDomaineMarque(DomaineSemaines, SemainesInterditesGrille());
  DomaineSemaines->ColonneTitre()->Invalidate();
}

void TFicheGrilleAbsRet::SemainesChoisies() {
  if (ChoisirSemaineGrille(DomaineSemaines->DomaineSelectionne))
    Rafraichir();
  else
    ActualiserSemaines();  // a forbidden or unchanged choice shows the grid's week again
}

void TFicheGrilleAbsRet::RemplirComboMotifs() {
  elementsMotifs_ = ElementsComboMotifs();
  ComboMotifsAbsence->Clear();
  for (const TypeElementMotif& e : elementsMotifs_) ComboMotifsAbsence->Items.push_back(e.Texte);
  ComboMotifsAbsence->SetItemIndex(ElementMotifCourant());
  ComboMotifsAbsence->SetVisible(ComboMotifsVisible());
}

void TFicheGrilleAbsRet::DessinerMotif(TCanvas& C, int aIndex, const TRect& R) {
  C.Brush.Color = clWhite;
  C.Brush.Style = bsSolid;
  C.FillRect(R);
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= elementsMotifs_.size()) return;
  const TypeElementMotif& e = elementsMotifs_[static_cast<size_t>(aIndex)];
  TRect t = R;
  if (GenreSaisieGrille != 2) {
    // A swatch of the reason's colour over the left tenth.
    const TRect lPastille = Rect(R.Left, R.Top, R.Left + R.Width() / 10, R.Bottom);
    C.Brush.Color = e.Couleur;
    C.FillRect(lPastille);
    t.Left = lPastille.Right + 4;
  }
  t.Right -= 20;
  C.Font.Color = clBlack;
  C.SetBkMode(TRANSPARENT);
  C.DrawText(e.Texte, t, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  C.SetBkMode(OPAQUE);
}

void TFicheGrilleAbsRet::CliquerFleche(int32_t aJour) {
  if (!PanneauJourVisible(aJour)) return;
  // The whole day: its current reason is applied, or removed where it is already.
  const int32_t p = std::max(Parametres().PlacesParJour, 1);
  SaisirIntervalleAbsence(static_cast<uint32_t>(aJour * p), static_cast<uint32_t>(aJour * p + p - 1), false);
  ReconstruireEnsemblesAbsences();
  RemplirTableLignesEvenements();
  ActualiserListes();
  ActualiserBoutonsJours();
  if (ControleGrille) ControleGrille->Invalidate();
}

void TFicheGrilleAbsRet::ActualiserBoutonsJours() {
  for (int32_t j = 0; j < 7; ++j) {
    const size_t k = static_cast<size_t>(j);
    const bool lVisible = PanneauJourVisible(j);
    PanelFleche[k]->SetVisible(lVisible);
    const int32_t lTag = lVisible ? TagBoutonJour(j) : 0;
    BtnFleche[k]->Tag = lTag;
    BtnFleche[k]->SetGlyph(ChargerBitmapRessource(GlypheBoutonJour(lTag)));
  }
}

void TFicheGrilleAbsRet::DisposerPanneauxJours() {
  const int32_t lJours = Parametres().JoursParSemaine;
  if (!ControleGrille || lJours <= 0) return;
  // A hidden meal panel is not laid out: the grid's panel has its width.
  const int32_t lLargeur = PanelRepas->Visible() ? PanelRepas->Width() : PanelGrille->Width();
  const TypeDispositionJours d = DispositionPanneauxJours(lLargeur, LargeurTitresLignes, MargeDroiteGrille,
                                                          0, lJours, HauteurTitresColonnes);
  for (int32_t j = 0; j < 7; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (PanelRepas->Visible() && j < lJours)
      PanelRepasJour[k]->SetBounds(d.GaucheRepas[k], 0, 70, PanelRepas->Height());
    PanelFleche[k]->SetBounds(d.GaucheFleche[k], d.HautFleche, PanelFleche[k]->Width(), PanelFleche[k]->Height());
    PanelFleche[k]->BringToFront();  // over the grid's column titles
  }
}

void TFicheGrilleAbsRet::Rafraichir() {
  if (!ControleGrille) ControleGrille = CreerControleGrille(PanelGrille);
  RafraichirGrilleAbsRet();
  ActualiserSemaines();
  DisposerGrille();
  LabelTitre->SetCaption(TitreGrilleAbsRet());
  ConstruireColonnesListeAbsRet(ListeAbsRet);
  ConstruireColonnesListeTotalite(ListeTotaliteAbsRet);
  ActualiserListes();
  RemplirComboMotifs();
  ActualiserRepas();
  ActualiserChoixEleves();
  // The side list is as wide as its columns (one pixel a border, 4 for its frame); 1 with several pupils.
  int32_t lLargeur = 4;
  for (int i = 1; i <= ListeTotaliteAbsRet->ColCount(); ++i)
    lLargeur += ListeTotaliteAbsRet->GetLargeurColonne(ListeTotaliteAbsRet->GetColonneAffichee(i)) + 1;
  if (ListeTotaliteAbsRet->ClientHeight() <
      (ListeTotaliteAbsRet->RowCount() + 2) * ListeTotaliteAbsRet->DefaultRowHeight())
    lLargeur += LargeurBarreDefilement;
  ListeTotaliteAbsRet->SetWidth(EnsembleElevesAbsences.size() > 1 ? 1 : lLargeur);
  PanelTotaux->SetVisible(EnsembleElevesAbsences.size() < 2);
  ActualiserResponsables();
  ActualiserBoutonsJours();
  DisposerPanneauxJours();
}

void TFicheGrilleAbsRet::ActualiserListes() {
  etatListe_ = ActualiserListeAbsRet(ListeAbsRet, ListeTotaliteAbsRet);
  LabelTotaux->SetCaption(etatListe_.LegendeTotaux);
  ValeurTotaux->SetCaption(etatListe_.ValeurTotaux);
  // The reopen button stays hidden: the flag only enables it.
  BtnRouvrir->SetCaption("");
  BtnRouvrir->SetVisible(false);
  BtnRouvrir->SetEnabled(etatListe_.Rouvrir && etatListe_.BoutonRouvrirActif);
}

void TFicheGrilleAbsRet::RouvrirDerniereAbsence() {
  if (!etatListe_.BoutonRouvrirActif || etatListe_.DerniereAbsence == 0) return;
  // The latest absence's row, opened or closed as its column "5" does.
  TypeLigneAbsRet l;
  for (uint32_t n = 1; n <= NombreLignesEvenementsVisibles(); ++n)
    if (LireLigneAbsRet(n, l) && l.EstAbsence && l.Evenement == etatListe_.DerniereAbsence) {
      ActionCelluleListeAbsRet("5", n, {});
      return;
    }
}
