/*
 * Cleans and measures one imported value at a time and either keeps it for the record being built
 * or describes it in the import report. A field callback finds the title placed at the column,
 * takes the width of that title from its family's table and passes the value to the text check. In
 * mode 0 the result goes into the family's line array; in the other modes the report row is also
 * filled, and in mode 1 it is inserted. The selected kind, the report handle, the line number and
 * the skip flag are globals that must be set before the callbacks run.
 */
#include "importexport/ControlesImport.h"

#include <cstring>

#include "platform/Controls.h"
#include "store/Traduction.h"
#include "store/Xi.h"

// Gives the checks the selected kind and receives the highest column recorded. While it is null no
// field is found for a column.
TFicheImportExport* FicheImport = nullptr;
// The report functions do nothing while this is null, so values can be checked without a report.
void* RapportImport = nullptr;
// Copied into the report row of each checked field, so it must be advanced before the fields of
// the next line are checked.
int32_t LigneImport = 0;
// Acts in mode 0 alone: the callback then returns without storing the value or setting its done
// flag.
bool IgnorerLigne = false;

// Each line array runs parallel to its family's column table: the value of entry i is stored at
// index i. Inserting or moving a table entry therefore shifts the place where the readers of the
// line find their values.
std::array<std::string, NombreColonnesEleve> LigneEleve;
std::array<std::string, NombreColonnesMatiere> LigneMatiere;
std::array<std::string, NombreColonnesProfesseur> LigneProfesseur;
std::array<std::string, NombreColonnesClasse> LigneClasse;
std::array<std::string, NombreColonnesGroupe> LigneGroupe;
std::array<std::string, NombreColonnesService> LigneService;

// The second number is the largest length kept, in characters. Entry 0 is the fallback for a title
// that matches none, so it must stay first and no real column may take its place.
const std::array<TypeColonneImport, NombreColonnesEleve> ColonnesImportEleve = {{
    {"ColEleveBidon", 1},
    {"ColEleveNAbsence", 4},
    {"ColEleveNRetard", 4},
    {"ColEleveNom", 25},
    {"ColElevePrenom", 25},
    {"ColEleveNaissance", 11},
    {"ColEleveSexe", 1},
    {"ColEleveClasse", 30},
    {"ColEleveLogin", 32},
    {"ColEleveMotDePasse", 12},
    {"ColEleveLoginENT", 32},
    {"ColEleveLieu", 30},
    {"ColEleveNation", 30},
    {"ColEleveMajeur", 1},
    {"ColElevePupille", 1},
    {"ColEleveOrphelin", 1},
    {"ColEleveNoNation", 13},
    {"ColEleveDateEntree", 11},
    {"ColEleveDateSortie", 11},
    {"ColEleveDernEtb", 30},
    {"ColEleveEtbPrece", 30},
    {"ColEleveFormation", 40},
    {"ColEleveRedoubl", 1},
    {"ColEleveGroupes", 255},
    {"ColEleveOptions", 30},
    {"ColEleveOption1", 30},
    {"ColEleveOption2", 30},
    {"ColEleveOption3", 30},
    {"ColEleveOption4", 30},
    {"ColEleveOption5", 30},
    {"ColEleveOption6", 30},
    {"ColEleveQualite", 35},
    {"ColEleveStatut", 35},
    {"ColEleveDernForma", 40},
    {"ColEleveDernClasse", 30},
    {"ColEleveResp1Civil", 20},
    {"ColEleveResp1Nom", 20},
    {"ColEleveResp1Prenom", 25},
    {"ColEleveResp1Adr1", 25},
    {"ColEleveResp1Adr2", 25},
    {"ColEleveResp1CP", 10},
    {"ColEleveResp1Ville", 30},
    {"ColEleveResp1Email", 50},
    {"ColEleveResp1TelF", 20},
    {"ColEleveResp1TelP", 20},
    {"ColEleveResp1MDP", 12},
    {"ColEleveResp1Login", 32},
    {"ColEleveResp1LoginENT", 12},
    {"ColEleveResp2Civil", 20},
    {"ColEleveResp2Nom", 20},
    {"ColEleveResp2Prenom", 25},
    {"ColEleveResp2Adr1", 25},
    {"ColEleveResp2Adr2", 25},
    {"ColEleveResp2CP", 10},
    {"ColEleveResp2Ville", 30},
    {"ColEleveResp2Email", 50},
    {"ColEleveResp2TelF", 20},
    {"ColEleveResp2TelP", 20},
    {"ColEleveResp2MDP", 12},
    {"ColEleveResp2Login", 32},
    {"ColEleveResp2LoginENT", 12},
    {"ColEleveJeuCoeff", 255},
    {"ColEleveContact1Nom", 45},
    {"ColEleveContact1TelPerso", 20},
    {"ColEleveContact1TelPro", 20},
    {"ColEleveContact2Nom", 45},
    {"ColEleveContact2TelPerso", 20},
    {"ColEleveContact2TelPro", 20},
    {"ColEleveContact3Nom", 45},
    {"ColEleveContact3TelPerso", 20},
    {"ColEleveContact3TelPro", 20},
    {"ColEleveCertifSecurite", 20},
    {"ColEleveBrevetInfoInternet", 20},
}};

// With a fallback width of 1, an unmatched title turns "Maths" into "M", stored at index 0, and
// leaves the real columns untouched.
const std::array<TypeColonneImport, NombreColonnesMatiere> ColonnesImportMatiere = {{
    {"ColMatiereBidon", 1},
    {"ColMatiereCode", 16},
    {"ColMatiereLibelle", 30},
    {"ColMatiereEquivalence", 30},
    {"ColMatiereEquivalenceLong", 30},
}};

// The fallback entry is 5 wide here, so an unmatched value keeps up to five characters.
const std::array<TypeColonneImport, NombreColonnesProfesseur> ColonnesImportProfesseur = {{
    {"ColProfBidon", 5},
    {"ColProfCiv", 20},
    {"ColProfNom", 30},
    {"ColProfPrenom", 16},
    {"ColProfClassePrincipale", 30},
    {"ColProfFamille", 255},
    {"ColProfAutorisation", 30},
    {"ColProfEMail", 50},
    {"ColProfLoginInternet", 32},
    {"ColProfMotDePasseInternet", 12},
    {"ColProfMotDePasseDaskel", 12},
    {"ColProfLoginENT", 32},
    {"ColProfAdresse", 55},
    {"ColProfVille", 30},
    {"ColProfCodePostal", 10},
    {"ColProfNumTelFixe", 20},
    {"ColProfNumTelPort", 20},
    {"ColProfNUMEN", 16},
    {"ColProfDestEmail", 1},
    {"ColProfSMSAutorise", 1},
}};

const std::array<TypeColonneImport, NombreColonnesClasse> ColonnesImportClasse = {{
    {"ColClasseBidon", 5},
    {"ColClasseNom", 30},
    {"ColClasseTauxAbs", 4},
    {"ColClasseNbrRet", 4},
    {"ColClasseEffectif", 4},
    {"ColClasseNiveau", 10},
    {"ColClasseFiliere", 4},
    {"ColClasseNotation", 14},
    {"ColClasseProfPrincipal", 66},
    {"ColClasseProfPrincipal2", 66},
    {"ColClasseBulletin", 20},
    {"ColClasseDateConseil", 20},
    {"ColClasseOrientation", 4},
    {"ColClasseExamenScolaire", 4},
}};

// The class column is as wide as a short text allows, 255 characters, because it can list several
// classes.
const std::array<TypeColonneImport, NombreColonnesGroupe> ColonnesImportGroupe = {{
    {"ColGroupeBidon", 1},
    {"ColGroupeNom", 16},
    {"ColGroupeClasse", 255},
    {"ColGroupeEffectif", 8},
    {"ColGroupeNotation", 14},
}};

const std::array<TypeColonneImport, NombreColonnesService> ColonnesImportService = {{
    {"ColServiceBidon", 1},
    {"ColServiceMatiere", 30},
    {"ColServiceSousMatiere", 20},
    {"ColServiceEleve", 30},
    {"ColServiceGroupe", 16},
    {"ColServiceProfesseur", 68},
    {"ColServiceFacultatif", 4},
    {"ColServiceCoefficientMatiere", 6},
    {"ColServiceNombreDevoirs", 6},
    {"ColServiceVolumeHoraire", 4},
    {"ColServiceCoefficientGeneral", 5},
    {"ColServicePeriodesActives", 2},
    {"ColServiceJeuCoefficient", 2},
}};

namespace ControlesImport_detail {
// Bounds a text to what a one-byte length can describe.
std::string Coupe255(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

// Blanks and control characters, as the trimming of imported values sees them.
bool Blanc(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Moves both ends inwards past the blanks. In a text made of blanks alone the two meet, and the
// result is empty.
std::string Nettoyer(const std::string& s) {
  size_t d = 0, f = s.size();
  while (d < f && Blanc(s[d])) ++d;
  while (f > d && Blanc(s[f - 1])) --f;
  return s.substr(d, f - d);
}

// Writes a full 256 bytes, one for the length and 255 for the text, so the field must have that
// room in the record. Zeroing the rest removes what a longer previous text left in the reused
// buffer.
void EcrireTexteCourt(uint8_t* e, uint16_t aOffset, const std::string& s) {
  const std::string t = Coupe255(s);
  e[aOffset] = static_cast<uint8_t>(t.size());
  std::memset(e + aOffset + 1, 0, 255);
  std::memcpy(e + aOffset + 1, t.data(), t.size());
}

std::string LireTexteCourt(const uint8_t* e, uint16_t aOffset) {
  return std::string(reinterpret_cast<const char*>(e + aOffset + 1), e[aOffset]);
}

// Shared body of the six callbacks. The two arrays have the same length N by their type, so an
// index found in the table is valid in the line.
template <size_t N>
void Controler(const std::array<TypeColonneImport, N>& aListe, std::array<std::string, N>& aLigne,
               TMoteurImportExport* aMoteur, int32_t aColonne, bool& aFait, const std::string& aValeur) {
  const TChampImportExport* lChamp = nullptr;
  // Looks the field up in import layout 0, by the position of the column. Without a selected kind
  // the field stays null and the title is asked for a null field.
  if (TDonneeImportExport* d = DonneeSelectionnee(FicheImport)) lChamp = d->ChampALaPosition(SensImport, 0, aColonne);
  const std::string lTitre = TitreChamp(lChamp, 0, SensImport);
  // Stays 0 when no title matches, which sends the value to the fallback entry.
  size_t lEntree = 0;
  for (size_t i = 0; i < N; ++i)
    if (lTitre == aListe[i].Identifiant) lEntree = i;  // the last equal entry
  const int32_t lMaximum = aListe[lEntree].Maximum;
  // A call without an engine is treated as mode 0.
  const uint8_t lMode = aMoteur ? aMoteur->ModeControle : 0;
  std::string lResultat;
  if (lMode == 0) {
    if (IgnorerLigne) return;
    // The return code is not needed here: with a minimum of 0 the check cannot refuse the value,
    // so the result is set in every case and a value that is too long arrives already shortened.
    VerifierChaine(aValeur, true, 0, lMaximum, lResultat);
    aLigne[lEntree] = Coupe255(lResultat);
    aFait = true;
    return;
  }
  // The row is opened before the check, so that the report holds the value as it was read and a
  // correction has a row to write to.
  DebuterControleChamp(aValeur, LigneImport, aColonne, 0);
  const uint8_t lCode = VerifierChaine(aValeur, true, 0, lMaximum, lResultat);
  if (lCode == 2)
    SignalerCorrection(TraduireCle("EcnImportErreurChampCorrige"), TraduireCle("EcnImportErreurChampTropLong"));
  else if (lCode == 5)
    SignalerCorrection(TraduireCle("EcnImportErreurChampCorrige"), TraduireCle("EcnImportErreurBlancsEnBoutDeChaine"));
  aLigne[lEntree] = Coupe255(lResultat);
  // Mode 1 inserts the row. In the other checking modes it stays in the record buffer, where
  // LireLigneRapport can read it until the next field overwrites it.
  if (lMode == 1) EnregistrerControle();
}
}  // namespace ControlesImport_detail

// Creates the report with index 1 on line then column, so that rows can be read in file order.
// Returns null if the table cannot be created; otherwise the caller holds the handle.
void* CreerRapportImport() {
  void* h = nullptr;
  XiCreer(h, 0, DispositionRapportImport::Taille, 1);
  if (!h) return nullptr;
  XiDefinirIndex(h, 1, 2, false);
  // The handle is also the address of the current record, so the index segments are given as
  // addresses of the fields inside it.
  auto* e = static_cast<uint8_t*>(h);
  XiDefinirSegment(h, 1, 1, e + DispositionRapportImport::Ligne, 4, ComparaisonEntiers);
  XiDefinirSegment(h, 1, 2, e + DispositionRapportImport::Colonne, 4, ComparaisonEntiers);
  return h;
}

// Reads the current record and does not move in the table. A null report gives a row of zeros and
// empty texts. The integers are copied bytewise, which works whatever the alignment of their
// offsets.
TypeLigneRapport LireLigneRapport(void* aRapport) {
  TypeLigneRapport r{};
  if (!aRapport) return r;
  const auto* e = static_cast<const uint8_t*>(aRapport);
  std::memcpy(&r.Ligne, e + DispositionRapportImport::Ligne, 4);
  std::memcpy(&r.Colonne, e + DispositionRapportImport::Colonne, 4);
  r.Etat = e[DispositionRapportImport::Etat];
  r.Corrige = e[DispositionRapportImport::Corrige] != 0;
  r.Indicateur = e[DispositionRapportImport::Indicateur];
  r.ValeurLue = ControlesImport_detail::LireTexteCourt(e, DispositionRapportImport::ValeurLue);
  r.Message = ControlesImport_detail::LireTexteCourt(e, DispositionRapportImport::Message);
  return r;
}

TDonneeImportExport* DonneeSelectionnee(const TFicheImportExport* aFiche) {
  return aFiche ? aFiche->Selection : nullptr;
}

// Returns 0 for a value kept as it is, 5 when blanks at an end were removed, 2 when it was
// shortened and 1 when it is too short. " Durand " becomes "Durand" with code 5; "ABCDEF" with a
// maximum of 4 becomes "ABCD" with code 2.
uint8_t VerifierChaine(const std::string& aValeur, bool aNettoyer, int32_t aMinimum, int32_t aMaximum,
                       std::string& aResultat) {
  using namespace ControlesImport_detail;
  uint8_t lCode = 0;
  // Without cleaning the value is kept as it is (not emptied).
  std::string t = aNettoyer ? std::string() : aValeur;
  if (aNettoyer && !aValeur.empty()) {
    // Only a space at an end raises code 5. Control characters are trimmed too, but without being
    // reported.
    if (aValeur.front() == ' ' || aValeur.back() == ' ') lCode = 5;
    t = Nettoyer(aValeur);
  }
  // A negative maximum means no limit. Shortening replaces code 5, so a value with both
  // corrections is reported as too long.
  if (aMaximum >= 0 && t.size() > static_cast<size_t>(aMaximum)) {
    t = aValeur.substr(0, static_cast<size_t>(aMaximum));
    if (aNettoyer) t = Nettoyer(t);
    lCode = 2;
  }
  // Leaves before the result is assigned, so on code 1 the caller's text keeps its former content.
  if (aMinimum > 0 && t.size() < static_cast<size_t>(aMinimum)) return 1;
  aResultat = t;
  return lCode;
}

// Prepares the record buffer and inserts nothing. The buffer is reused from field to field, so the
// state, the correction flag and the message are reset here; otherwise a clean field would show
// the correction of the one before.
void DebuterControleChamp(const std::string& aValeur, int32_t aLigne, int32_t aColonne, uint8_t aIndicateur) {
  if (!RapportImport) return;
  auto* e = static_cast<uint8_t*>(RapportImport);
  std::memcpy(e + DispositionRapportImport::Ligne, &aLigne, 4);
  std::memcpy(e + DispositionRapportImport::Colonne, &aColonne, 4);
  e[DispositionRapportImport::Etat] = 0;
  e[DispositionRapportImport::Corrige] = 0;
  e[DispositionRapportImport::Indicateur] = aIndicateur;
  ControlesImport_detail::EcrireTexteCourt(e, DispositionRapportImport::ValeurLue, aValeur);
  ControlesImport_detail::EcrireTexteCourt(e, DispositionRapportImport::Message, "");
}

// Must follow DebuterControleChamp for the same field, which would erase it otherwise. A second
// call replaces the first message.
void SignalerCorrection(const std::string& aTexte1, const std::string& aTexte2) {
  if (!RapportImport) return;
  auto* e = static_cast<uint8_t*>(RapportImport);
  e[DispositionRapportImport::Corrige] = 1;
  ControlesImport_detail::EcrireTexteCourt(e, DispositionRapportImport::Message, aTexte1 + "\r\n" + aTexte2);
}

// The maximum only grows, so the order in which columns are checked does not matter.
void MemoriserColonneMaximum(int32_t aColonne) {
  if (FicheImport && aColonne > FicheImport->ColonneMaximum) FicheImport->ColonneMaximum = aColonne;
}

// The column is taken from the record buffer and counted after a successful insertion, so the
// maximum covers rows that really are in the report.
void EnregistrerControle() {
  if (!RapportImport || !XiInserer(RapportImport)) return;
  int32_t lColonne;
  std::memcpy(&lColonne, static_cast<uint8_t*>(RapportImport) + DispositionRapportImport::Colonne, 4);
  MemoriserColonneMaximum(lColonne);
}

// Each family has its own callback with the signature the engine expects, and the family decides
// which table and line array are used. The unnamed parameters are ignored and the value itself is
// left unchanged.
void ControlerChampEleve(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                         std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportEleve, LigneEleve, aMoteur, aColonne, aFait, aValeur);
}
void ControlerChampMatiere(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                           std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportMatiere, LigneMatiere, aMoteur, aColonne, aFait, aValeur);
}
void ControlerChampProfesseur(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                              std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportProfesseur, LigneProfesseur, aMoteur, aColonne, aFait, aValeur);
}
void ControlerChampClasse(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                          std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportClasse, LigneClasse, aMoteur, aColonne, aFait, aValeur);
}
void ControlerChampGroupe(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                          std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportGroupe, LigneGroupe, aMoteur, aColonne, aFait, aValeur);
}
// The report and its current row are shared by all families, so the fields must be checked one
// after the other, whichever callback handles them.
void ControlerChampService(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t, int32_t, void*, bool& aFait,
                           std::string& aValeur, void*) {
  ControlesImport_detail::Controler(ColonnesImportService, LigneService, aMoteur, aColonne, aFait, aValeur);
}

// Puts the control to the right of its label, using the label's present position and width. A
// label at 10 that is 50 wide, with a margin of 8, gives 68. Without a label the control goes to
// the margin itself, so the call must come after the label has its final width.
void PlacerADroite(TControl* aControle, const TControl* aEtiquette, int32_t aMarge) {
  if (!aControle) return;
  aControle->SetLeft(aEtiquette ? aEtiquette->Left() + aEtiquette->Width() + aMarge : aMarge);
}
