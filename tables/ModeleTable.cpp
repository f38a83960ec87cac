/*
 * Runs record tables from a description of their fields and indexes: it builds them, finds and
 * walks records, turns records into file or order images and back, and creates, modifies and
 * deletes them. A change either sends an image or a value to the server, or edits the shared
 * buffer between DebuterModificationLocale and TerminerModificationLocale. Links are record
 * numbers in memory and idents in images, and the registry of units gives the table each one
 * points to. A table has one current record, held in the buffer at its handle, so the walks save
 * the position first and restore it last.
 */
#include "tables/ModeleTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "link/NetXi.h"
#include "platform/Forms.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "ui/EGACoule.h"
#include "ui/Patienc3.h"

namespace ModeleTable_detail {
// Never destroyed: units at namespace scope leave it from their destructors,
// which run after the statics created by the unit start-up are gone.
std::vector<TUniteTable*>& Registre() {
  static auto* lRegistre = new std::vector<TUniteTable*>;
  return *lRegistre;
}

// Brackets an operation with the command stack.
struct TCommande {
  explicit TCommande(CodeTraitement aCode) { EmpilerCommande(aCode); }
  ~TCommande() { DepilerCommande(); }
};

// Headless (service, no operator): no window.
void* OuvrirFenetreCompteur(uint32_t aNombre) {
  if (ModeSansOperateur()) return nullptr;
  auto* lFenetre = new TPatienceCompteur(&Application(), TraduireCle("ZelConstTraitementEnCours"));
  lFenetre->InitialiserCompteur(aNombre);
  lFenetre->SetPasAffichage(1);
  lFenetre->Show();
  return lFenetre;
}

void DecrementerFenetreCompteur(void* aFenetre) { static_cast<TPatienceCompteur*>(aFenetre)->Decrementer(); }

void FermerFenetreCompteur(void* aFenetre) {
  auto* lFenetre = static_cast<TPatienceCompteur*>(aFenetre);
  lFenetre->Hide();
  delete lFenetre;
}
}  // namespace ModeleTable_detail

bool ModeFichierProfesseur = false;

TypeAttenteListe& AttenteListe() {
  // Handed out by reference, so assigning to it changes the hooks for later list deletes.
  // SupprimerDuTableau copies them before its loop and accepts null entries.
  static TypeAttenteListe lAttente = AttenteListeFenetre();
  return lAttente;
}

TypeAttenteListe AttenteListeFenetre() {
  return {&ModeleTable_detail::OuvrirFenetreCompteur, &ModeleTable_detail::DecrementerFenetreCompteur,
          &ModeleTable_detail::FermerFenetreCompteur};
}

TUniteTable* UniteDeNumero(int32_t aNumeroTable) {
  // A negative number means a table without number. Several units may carry one, so it must not
  // match any of them.
  if (aNumeroTable < 0) return nullptr;
  for (TUniteTable* u : ModeleTable_detail::Registre())
    if (u->Description().NumeroTable == aNumeroTable) return u;
  return nullptr;
}

const std::vector<TUniteTable*>& UnitesTables() { return ModeleTable_detail::Registre(); }

// Replaces a record number by the ident of that record, in place. With record 7 holding ident 120,
// aLien goes from 7 to 120. Zero means no link and succeeds, while a number without record becomes
// 0 and answers false.
bool ConvertirLienEnIdentifiant(int32_t& aLien, void* aTable) {
  if (aLien == 0) return true;
  if (!aTable) {
    aLien = 0;
    return false;
  }
  const uint32_t lCourant = XiNumeroCourant(aTable);
  const bool lTrouve = XiAllerA(aTable, static_cast<uint32_t>(aLien));
  aLien = lTrouve ? static_cast<int32_t>(LireChamp32(static_cast<uint8_t*>(aTable) + 4)) : 0;
  // Going back reloads the stored record, so unsaved edits in the buffer of aTable do not outlive
  // this call. Code that resolves links from a live buffer has to work on a copy.
  XiAllerA(aTable, lCourant);
  return lTrouve;
}

// Separates no link (true, ident 0) from a link that cannot be resolved (false, ident 0). A table
// not loaded counts as unresolved here, whereas the local road of Creer keeps such a link.
bool IdentDeLienResolu(int32_t aTable, uint32_t aNumero, uint32_t& aIdent) {
  aIdent = 0;
  if (aNumero == 0) return true;
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !u->Existe()) return false;
  int32_t lLien = static_cast<int32_t>(aNumero);
  const bool r = ConvertirLienEnIdentifiant(lLien, u->Handle());
  aIdent = static_cast<uint32_t>(lLien);
  return r;
}

TUniteTable::TUniteTable(const TypeDescriptionTable& aDescription) : FDescription(aDescription) {}

void EnregistrerUniteTable(TUniteTable& aUnite) {
  auto& r = ModeleTable_detail::Registre();
  // Registering the same unit twice leaves a single entry.
  if (std::find(r.begin(), r.end(), &aUnite) == r.end()) r.push_back(&aUnite);
}

TUniteTable::~TUniteTable() {
  // The handles of all the base slots are released, not just the current one, and the unit then
  // leaves the registry so that UniteDeNumero cannot return a dead pointer.
  for (void*& h : FHandles) {
    XiLiberer(h);
    h = nullptr;
  }
  auto& r = ModeleTable_detail::Registre();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// The unit holds one handle per base slot and answers with the one of the base selected at the
// time of the call. A handle kept in a local variable stays with the base it was read from.
void* TUniteTable::Handle() const { return FHandles[SlotBaseCourant()]; }

uint32_t TUniteTable::Ident() const {
  const uint8_t* e = Enregistrement();
  return e ? LireChamp32(e + 4) : 0;
}

uint32_t TUniteTable::NumeroCourant() const {
  void* h = Handle();
  return h ? XiNumeroCourant(h) : 0;
}

void TUniteTable::LibererTable() {
  void*& h = FHandles[SlotBaseCourant()];
  if (!h) return;
  XiLiberer(h);
  h = nullptr;
  // The saved positions are record numbers of the table just released, and would mean nothing in
  // the next one.
  FPile.Vider();
}

void TUniteTable::EmpilerPosition() {
  void* h = Handle();
  if (!h) return;
  // The position goes either on the Xi stack or, as a plain record number, on FPile.
  // DepilerPosition tests the same flag, so each push needs its pop on the same unit with the same
  // base selected.
  if (FDescription.PositionsSurPileXi)
    XiSauverPosition(h);
  else
    FPile.Ajouter(XiNumeroCourant(h));
}

void TUniteTable::DepilerPosition() {
  void* h = Handle();
  if (!h) return;
  if (FDescription.PositionsSurPileXi) {
    XiRestaurerPosition(h);
    return;
  }
  // The stack can be empty although a push was made, since LibererTable clears it. The current
  // record then stays as it is.
  if (!FPile.NonVide()) return;
  XiAllerA(h, static_cast<uint32_t>(FPile.Extraire()));
}

void TUniteTable::ConstruireImage(const uint8_t* aEnregistrement, uint8_t* aImage) const {
  // Zeroed first, so gaps between fields and the unused end of a short text come out as zeros
  // instead of leftover bytes.
  std::memset(aImage, 0, FDescription.TailleImage);
  std::memcpy(aImage, aEnregistrement + 4, 4);
  for (const TypeChampImage& c : FDescription.Champs) {
    switch (c.Genre) {
      case GenreChampImage::Copie:
        std::memcpy(aImage + c.OffsetImage, aEnregistrement + c.OffsetMemoire, c.Taille);
        break;
      case GenreChampImage::Texte: {
        // A text is a length byte followed by its characters. The length is cut to the field's
        // capacity, so a stored length of 40 in a field of 30 writes 30 and copies 30 characters,
        // without running into the next field.
        const uint8_t n = std::min<uint8_t>(aEnregistrement[c.OffsetMemoire], static_cast<uint8_t>(c.Taille));
        aImage[c.OffsetImage] = n;
        std::memcpy(aImage + c.OffsetImage + 1, aEnregistrement + c.OffsetMemoire + 1, n);
        break;
      }
      case GenreChampImage::Caracteres:
        // The length byte is skipped, and the characters are copied at full field width whatever
        // the text's real length.
        std::memcpy(aImage + c.OffsetImage, aEnregistrement + c.OffsetMemoire + 1, c.Taille);
        break;
      case GenreChampImage::Lien: {
        int32_t lLien = static_cast<int32_t>(LireChamp32(aEnregistrement + c.OffsetMemoire));
        TUniteTable* lCible = UniteDeNumero(TableLiee(c, aEnregistrement));
        if (lLien != 0) {
          if (lCible) {
            // The target may be the table being converted, so its position is kept while the link
            // is resolved. This is also why aEnregistrement must not be the live buffer.
            lCible->EmpilerPosition();
            ConvertirLienEnIdentifiant(lLien, lCible->Handle());
            lCible->DepilerPosition();
          } else {
            lLien = 0;
          }
        }
        EcrireChamp32(aImage + c.OffsetImage, static_cast<uint32_t>(lLien));
        break;
      }
      case GenreChampImage::LienDirect: {
        const uint32_t lLien = LireChamp32(aEnregistrement + c.OffsetMemoire);
        TUniteTable* lCible = UniteDeNumero(TableLiee(c, aEnregistrement));
        uint32_t lIdent = 0;
        // Unlike Lien, this leaves the target table on the linked record. A caller that cares
        // about that position has to save it around the conversion, as ImageOrdre does.
        if (lLien != 0 && lCible && XiAllerA(lCible->Handle(), lLien)) lIdent = lCible->Ident();
        EcrireChamp32(aImage + c.OffsetImage, lIdent);
        break;
      }
    }
  }
}

std::vector<uint8_t> TUniteTable::ImageOrdre(const void* aEnregistrement) {
  const uint8_t* lDebut = static_cast<const uint8_t*>(aEnregistrement);
  std::vector<uint8_t> lCopie(lDebut, lDebut + FDescription.TailleMemoire);
  std::vector<uint8_t> lImage(FDescription.TailleImage);
  std::vector<TUniteTable*> lCibles;
  // Gathers the tables that LienDirect fields will move. A table reached by two fields is listed
  // twice, hence pushed twice and popped twice, which stays balanced.
  for (const TypeChampImage& c : FDescription.Champs)
    if (c.Genre == GenreChampImage::LienDirect && LireChamp32(lCopie.data() + c.OffsetMemoire) != 0)
      if (TUniteTable* u = UniteDeNumero(TableLiee(c, lCopie.data()))) lCibles.push_back(u);
  for (TUniteTable* u : lCibles) u->EmpilerPosition();
  // Works on the copy because this call writes its tag, here 0, over the record's first four
  // bytes. The caller's record keeps its own.
  VersEnregistrementFichier(lCopie.data(), lImage.data(), 0, 1);
  for (auto u = lCibles.rbegin(); u != lCibles.rend(); ++u) (*u)->DepilerPosition();
  return lImage;
}

bool TUniteTable::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) {
  // Mode 2 leaves both the image and the tag untouched.
  if (aMode == 2) return true;
  // A copy: resolving a link may move this very table's buffer.
  std::vector<uint8_t> lCopie(aEnregistrement, aEnregistrement + FDescription.TailleMemoire);
  ConstruireImage(lCopie.data(), aImage);
  std::memcpy(aEnregistrement, &aTag, 4);
  return true;
}

void TUniteTable::DepuisEnregistrementFichier(const uint8_t* aImage, uint8_t* aEnregistrement) const {
  // The four leading bytes stay zero, as the image carries no tag. Fields absent from the
  // description also read as zero.
  std::memset(aEnregistrement, 0, FDescription.TailleMemoire);
  std::memcpy(aEnregistrement + 4, aImage + (FDescription.SansIdent ? 0 : OffsetIdentImage()), 4);
  for (const TypeChampImage& c : FDescription.Champs) {
    switch (c.Genre) {
      case GenreChampImage::Copie:
        std::memcpy(aEnregistrement + c.OffsetMemoire, aImage + c.OffsetImage, c.Taille);
        break;
      case GenreChampImage::Texte: {
        const uint8_t n = std::min<uint8_t>(aImage[c.OffsetImage], static_cast<uint8_t>(c.Taille));
        aEnregistrement[c.OffsetMemoire] = n;
        std::memcpy(aEnregistrement + c.OffsetMemoire + 1, aImage + c.OffsetImage + 1, n);
        break;
      }
      case GenreChampImage::Caracteres:
        // The image kept no length, so the field comes back at full width: a text of 3 characters
        // in a field of 8 reads back with length 8.
        aEnregistrement[c.OffsetMemoire] = static_cast<uint8_t>(c.Taille);
        std::memcpy(aEnregistrement + c.OffsetMemoire + 1, aImage + c.OffsetImage, c.Taille);
        break;
      case GenreChampImage::Lien:
      case GenreChampImage::LienDirect:
        break;
    }
  }
  // Links last: which table a link points to may depend on the plain fields.
  for (const TypeChampImage& c : FDescription.Champs) {
    if (c.Genre != GenreChampImage::Lien && c.Genre != GenreChampImage::LienDirect) continue;
    uint32_t lNumero = 0;
    TUniteTable* lCible = UniteDeNumero(TableLiee(c, aEnregistrement));
    const uint32_t lIdent = LireChamp32(aImage + c.OffsetImage);
    // An ident becomes a record number again only if the target table is loaded and holds it,
    // otherwise the link is set to 0. The linked table must therefore be filled before the records
    // that point to it are read.
    if (lIdent != 0 && lCible && lCible->Existe()) {
      lCible->EmpilerPosition();
      if (lCible->Trouver(lIdent)) lNumero = XiNumeroCourant(lCible->Handle());
      lCible->DepilerPosition();
    }
    EcrireChamp32(aEnregistrement + c.OffsetMemoire, lNumero);
  }
}

void TUniteTable::ViderEnregistrement() {
  if (uint8_t* e = Enregistrement()) std::memset(e, 0, FDescription.TailleMemoire);
}

// Deletes the records whose numbers are in aListe. With the server the whole selection leaves as
// one request under aCodeListe, and its answer is the result. Locally each record goes through
// Supprimer with aCodeSuppression, and true means the list was gone through, not that each delete
// was accepted.
bool TUniteTable::SupprimerDuTableau(CodeTraitement aCodeListe, CodeTraitement aCodeSuppression,
                                     const TypeLongSet& aListe) {
  void* h = Handle();
  if (aListe.Nombre <= 0 || !h) return false;
  EmpilerPosition();
  bool lResultat = true;
  {
    ModeleTable_detail::TCommande lCommande(aCodeListe);
    if (LienEstHorsModeExclusif()) {
      int32_t lTaille = 0;
      void* lTampon = nullptr;
      EcrireSelectionDansTampon(aListe, h, lTaille, lTampon);
      std::vector<uint8_t> lReponse(static_cast<size_t>(lTaille > 0 ? lTaille : 0));
      lResultat = LienRequete(aCodeListe, 0, static_cast<uint32_t>(lTaille), lTampon, true, lReponse.data(),
                              static_cast<uint32_t>(lReponse.size())) != 0;
      LibererTamponSelection(lTampon);
    } else {
      EmpilerPosition();
      // Supprimer opens and closes its own local change inside this one, so the two calls have to
      // nest.
      DebuterModificationLocale(true, true);
      const TypeAttenteListe lAttente = AttenteListe();
      void* lFenetre =
          (aListe.Nombre > 1 && lAttente.Ouvrir) ? lAttente.Ouvrir(static_cast<uint32_t>(aListe.Nombre)) : nullptr;
      for (int32_t i = 0; i < aListe.Nombre; ++i) {
        XiSauverPosition(h);
        // A number that can no longer be reached, for instance because an earlier cascade took its
        // record, is passed over. The counter still steps down for it, so it reaches its end after
        // aListe.Nombre turns.
        if (XiAllerA(h, aListe.Elements[i])) Supprimer(aCodeSuppression);
        XiRestaurerPosition(h);
        if (lFenetre && lAttente.Decrementer) lAttente.Decrementer(lFenetre);
      }
      TerminerModificationLocale(nullptr);
      DepilerPosition();
      if (lFenetre && lAttente.Fermer) lAttente.Fermer(lFenetre);
    }
  }
  DepilerPosition();
  return lResultat;
}

uint32_t TUniteTable::Nombre() const { return XiNombre(Handle()); }

void TUniteTable::ImageSection(const uint8_t* aImage, uint8_t* aSortie) const {
  // Copies TailleImage bytes whatever the section's size, so it suits an output at least that
  // large. EcrireEnregistrement comes here only when the two sizes differ.
  std::memcpy(aSortie, aImage, FDescription.TailleImage);
}

void TUniteTable::EcrireEnregistrement(TStream& aFlux) {
  uint8_t* e = Enregistrement();
  if (!e) return;
  std::vector<uint8_t> lImage(FDescription.TailleImage);
  VersEnregistrementSection(e, lImage.data());
  const uint32_t lTaille = TailleImageSection();
  if (lTaille == FDescription.TailleImage) {
    aFlux.WriteBuffer(lImage.data(), static_cast<int32_t>(lImage.size()));
    return;
  }
  std::vector<uint8_t> lSortie(lTaille);
  ImageSection(lImage.data(), lSortie.data());
  aFlux.WriteBuffer(lSortie.data(), static_cast<int32_t>(lSortie.size()));
}

// Without a list, writes the records in the order of index 1. With one, the elements are idents,
// and a missing ident is written as a zero image so the section keeps its announced size: three
// idents with the second gone still give three images.
void TUniteTable::EcrireTable(TStream& aFlux, const TypeLongSet* aListe) {
  void* h = Handle();
  if (!h) return;
  EmpilerPosition();
  if (!aListe) {
    XiPremier(h, 1);
    while (StatutXi > 0) {
      EcrireEnregistrement(aFlux);
      XiSuivant(h, 1);
    }
  } else {
    // The section was sized as one image per listed ident.
    const std::vector<uint8_t> lVide(TailleImageSection(), 0);
    for (int32_t i = 0; i < aListe->Nombre; ++i) {
      if (Trouver(aListe->Elements[i])) {
        AvantEcritureListee();
        EcrireEnregistrement(aFlux);
      } else
        aFlux.WriteBuffer(lVide.data(), static_cast<int32_t>(lVide.size()));
    }
  }
  DepilerPosition();
}

void TUniteTable::EcrireTableEnOrdreEnregistrement(TStream& aFlux) {
  void* h = Handle();
  if (!h) return;
  EmpilerPosition();
  for (bool ok = XiPremier(h, 0); ok && StatutXi > 0; ok = XiSuivant(h, 0)) EcrireEnregistrement(aFlux);
  DepilerPosition();
}

void TUniteTable::EcrireListeDeNumeros(TStream& aFlux, const TypeLongSet& aListe) {
  if (!Handle()) return;
  EmpilerPosition();
  const std::vector<uint8_t> lVide(TailleImageSection(), 0);
  // The elements are record numbers here, not idents as in EcrireTable. An unreachable one also
  // takes a zero image, so that later records keep their rank.
  for (int32_t i = 0; i < aListe.Nombre; ++i) {
    if (AllerA(aListe.Elements[i]))
      EcrireEnregistrement(aFlux);
    else
      aFlux.WriteBuffer(lVide.data(), static_cast<int32_t>(lVide.size()));
  }
  DepilerPosition();
}

void TUniteTable::CreerTable() {
  LibererTable();
  void*& h = FHandles[SlotBaseCourant()];
  // Index 1 is kept for the ident, which Trouver relies on, and the described indexes follow from
  // 2. A table without ident starts them at 1. With three described indexes, XiCreer is asked for
  // four in the first case and three in the second.
  const uint32_t lPremier = FDescription.SansIdent ? 1 : 2;
  XiCreer(h, 0, FDescription.TailleMemoire, static_cast<uint32_t>(lPremier - 1 + FDescription.Index.size()));
  if (!h) return;
  // The handle is also the address of the current record, so key segments are declared as places
  // inside that buffer. Searches then read their key from the same places.
  uint8_t* e = static_cast<uint8_t*>(h);
  if (!FDescription.SansIdent) {
    XiDefinirIndex(h, 1, 1, true);
    XiDefinirSegment(h, 1, 1, e + 4, 4, &ComparaisonCardinaux);
  }
  for (size_t i = 0; i < FDescription.Index.size(); ++i) {
    const TypeIndexTable& lIndex = FDescription.Index[i];
    const uint32_t n = static_cast<uint32_t>(i + lPremier);
    XiDefinirIndex(h, n, static_cast<uint32_t>(lIndex.Segments.size()), lIndex.Unique);
    for (size_t s = 0; s < lIndex.Segments.size(); ++s)
      XiDefinirSegment(h, n, static_cast<uint32_t>(s + 1), e + lIndex.Segments[s].Offset, lIndex.Segments[s].Longueur,
                       lIndex.Segments[s].Comparaison);
  }
}

bool TUniteTable::Trouver(uint32_t aIdent) {
  uint8_t* e = Enregistrement();
  if (!e || FDescription.SansIdent) return false;
  // The key is written into the live buffer, so even a search that fails overwrites its ident.
  // Callers that need the current record afterwards save the position first.
  EcrireChamp32(e + 4, aIdent);
  XiChercher(e, 1);
  return StatutXi == XI_TROUVE;
}

bool TUniteTable::AllerA(uint32_t aNumero) {
  void* h = Handle();
  return h && XiAllerA(h, aNumero);
}

std::string TUniteTable::Texte(uint16_t aOffset, uint8_t aCapacite) const {
  const uint8_t* e = Enregistrement();
  // The length byte and the full capacity must fit in the record: offset 20 with capacity 30 needs
  // at least 51 bytes. A stored length above the capacity is then cut to it.
  if (!e || aOffset + 1u + aCapacite > FDescription.TailleMemoire) return {};
  const uint8_t n = std::min(e[aOffset], aCapacite);
  return std::string(reinterpret_cast<const char*>(e + aOffset + 1), n);
}

uint32_t TUniteTable::Valeur32(uint16_t aOffset) const {
  const uint8_t* e = Enregistrement();
  // A place outside the record also answers 0, so it cannot be told from a stored zero.
  return (e && aOffset + 4u <= FDescription.TailleMemoire) ? LireChamp32(e + aOffset) : 0;
}

uint32_t TUniteTable::Valeur32De(uint32_t aNumero, uint16_t aOffset) {
  if (aNumero == 0 || !Existe()) return 0;
  EmpilerPosition();
  const uint32_t v = AllerA(aNumero) ? Valeur32(aOffset) : 0;
  DepilerPosition();
  return v;
}

uint8_t TUniteTable::Octet(uint16_t aOffset) const {
  const uint8_t* e = Enregistrement();
  return (e && aOffset < FDescription.TailleMemoire) ? e[aOffset] : 0;
}

bool TUniteTable::PourChaque(uint32_t aIndex, TypeRappelTable aRappel, void* aDonnees, TypeRappelTable aFiltre,
                             void* aDonneesFiltre) {
  void* h = Handle();
  if (!h) return false;
  EmpilerPosition();
  const bool r = XiPourChaque(h, aIndex, aRappel, aDonnees, aFiltre, aDonneesFiltre, false);
  DepilerPosition();
  return r;
}

// Works in two passes: it first notes the numbers while aTant accepts the current record, then
// visits them. The callback may therefore modify, delete or move without disturbing the walk, and
// a record gone meanwhile is skipped. A callback that answers true stops the visit and makes the
// result true.
bool TUniteTable::PourChaqueTantQue(uint32_t aIndex, uint32_t aDepuis, TypeRappelTable aTant, void* aDonneesTant,
                                    TypeRappelTable aRappel, void* aDonnees) {
  void* h = Handle();
  if (!h) return false;
  EmpilerPosition();
  std::vector<uint32_t> lNumeros;
  for (bool ok = XiPositionner(h, aIndex, aDepuis); ok && StatutXi > 0 && aTant(aDonneesTant);
       ok = XiSuivant(h, aIndex))
    lNumeros.push_back(XiNumeroCourant(h));
  bool r = false;
  for (uint32_t n : lNumeros)
    if (XiAllerA(h, n) && (r = aRappel(aDonnees))) break;
  DepilerPosition();
  return r;
}

bool TUniteTable::PourChaqueDe(uint32_t aIndex, uint16_t aOffsetCle, uint32_t aCle, TypeRappelTable aRappel,
                               void* aDonnees) {
  uint8_t* e = Enregistrement();
  if (!e || aOffsetCle + 4u > FDescription.TailleMemoire) return false;
  bool lResultat = false;
  EmpilerPosition();
  // The rest of the key is zeroed so that the search starts at the low end of the records sharing
  // aCle, not in their middle.
  std::memset(e, 0, FDescription.TailleMemoire);
  EcrireChamp32(e + aOffsetCle, aCle);
  XiChercher(e, aIndex);
  while (!lResultat && StatutXi > 0 && LireChamp32(e + aOffsetCle) == aCle) {
    // The next record is noted before the callback runs, because the callback may delete the
    // current one. For records 5, 8 and 9 under the key, 8 is noted while on 5, the callback runs
    // on 5, and the walk resumes at 8. If 8 has gone too, its position is 0 and the walk ends
    // there.
    const uint32_t lCourant = XiNumeroCourant(e);
    XiSuivant(e, aIndex);
    const uint32_t lSuivant = StatutXi > 0 ? XiNumeroCourant(e) : 0;
    if (XiAllerA(e, lCourant)) lResultat = aRappel(aDonnees);
    if (lSuivant == 0) break;
    // Back on the noted next record, in the walk's index (the callback may have deleted it too).
    const uint32_t lPosition = XiPositionEnregistrement(e, lSuivant, aIndex);
    if (lPosition == 0 || !XiPositionner(e, aIndex, lPosition)) break;
  }
  DepilerPosition();
  return lResultat;
}

std::vector<uint32_t> TUniteTable::NumerosAvecCle(uint32_t aIndex, std::initializer_list<TypeChampCle> aCle) {
  std::vector<uint32_t> lNumeros;
  uint8_t* e = Enregistrement();
  if (!e) return lNumeros;
  // A key value is held on 32 bits, so wider fields are refused, as are those that run past the
  // record. An empty list is the answer in both cases.
  for (const TypeChampCle& c : aCle)
    if (c.Offset + c.Taille > FDescription.TailleMemoire || c.Taille > 4) return lNumeros;
  auto lValeur = [e](const TypeChampCle& c) {
    uint32_t v = 0;
    std::memcpy(&v, e + c.Offset, c.Taille);
    return v;
  };
  EmpilerPosition();
  std::memset(e, 0, FDescription.TailleMemoire);
  for (const TypeChampCle& c : aCle) std::memcpy(e + c.Offset, &c.Valeur, c.Taille);
  XiChercher(e, aIndex);
  while (StatutXi > 0) {
    bool lEgal = true;
    // The expected value is cut to the field's width before comparing, as it was when copied into
    // the key: 261 in a one-byte field is sought as 5. Width 4 is handled apart because shifting a
    // 32-bit value by 32 is undefined.
    for (const TypeChampCle& c : aCle)
      lEgal = lEgal && lValeur(c) == (c.Taille == 4 ? c.Valeur : c.Valeur & ((1u << (8 * c.Taille)) - 1));
    if (!lEgal) break;
    lNumeros.push_back(XiNumeroCourant(e));
    XiSuivant(e, aIndex);
  }
  DepilerPosition();
  return lNumeros;
}

bool TUniteTable::PourChaqueAvecCle(uint32_t aIndex, std::initializer_list<TypeChampCle> aCle, TypeRappelTable aRappel,
                                    void* aDonnees) {
  // The numbers are fixed before the first callback, so records that come under the key during the
  // visit are not seen, and deleted ones fail AllerA and are skipped.
  const std::vector<uint32_t> lNumeros = NumerosAvecCle(aIndex, aCle);
  if (lNumeros.empty()) return false;
  bool r = false;
  EmpilerPosition();
  for (uint32_t n : lNumeros)
    if (AllerA(n) && (r = aRappel(aDonnees))) break;
  DepilerPosition();
  return r;
}

bool TUniteTable::Creer(CodeTraitement aCode, const void* aNouveau, const void* aModele) {
  ModeleTable_detail::TCommande lCommande(aCode);
  uint8_t* e = Enregistrement();
  if (!e) return false;
  const uint32_t lTaille = FDescription.TailleMemoire;
  if (LienEstHorsModeExclusif()) {
    const uint8_t* n = static_cast<const uint8_t*>(aNouveau);
    const uint8_t* m = static_cast<const uint8_t*>(aModele);
    // Both records are passed as copies since resolving a link can move this table's own buffer.
    // The temporary vectors live until the call has returned.
    if (!LiensResolus(std::vector<uint8_t>(n, n + lTaille).data(),
                      m ? std::vector<uint8_t>(m, m + lTaille).data() : nullptr))
      return false;
    std::vector<uint8_t> lImage = RequeteCreation(n);
    uint8_t lReponse[4] = {};
    const bool lOk = LienRequete(aCode, 0, static_cast<uint32_t>(lImage.size()), lImage.data(),
                                 FDescription.AttenteServeur, lReponse, sizeof lReponse) != 0;
    // The answer's four bytes are read as the new record's ident, to make it current here. The
    // result remains that of the request even if Trouver does not find it.
    if (lOk) Trouver(LireChamp32(lReponse));
    return lOk;
  }
  // A copy: the caller may pass this table's own buffer, which the checks below move.
  const std::vector<uint8_t> lNouveau(static_cast<const uint8_t*>(aNouveau),
                                      static_cast<const uint8_t*>(aNouveau) + lTaille);
  // Every linked (parent) record must exist where its table can tell; a link
  // into a table not loaded is kept as it stands.
  for (const TypeChampImage& c : FDescription.Champs) {
    if (c.Genre != GenreChampImage::Lien && c.Genre != GenreChampImage::LienDirect) continue;
    int32_t lLien = static_cast<int32_t>(LireChamp32(lNouveau.data() + c.OffsetMemoire));
    if (lLien == 0) continue;
    TUniteTable* lCible = UniteDeNumero(TableLiee(c, lNouveau.data()));
    if (lCible && lCible->Existe() && !ConvertirLienEnIdentifiant(lLien, lCible->Handle())) return false;
  }
  // Opened only after the link checks, so their early return leaves no local change open.
  DebuterModificationLocale(true, true);
  std::memcpy(e, lNouveau.data(), lTaille);
  std::memset(e, 0, 4);  // a new record has no reference yet
  const int32_t lNumero = FDescription.NumeroTable;
  // Idents come from a counter per base and table number. It is raised before the insert and
  // lowered again if that is refused, for instance on a duplicate unique key: from 41 the record
  // gets 42, and a refusal brings back 41.
  int32_t* lCompteur = (lNumero >= 0 && lNumero < NombreNumerosTables)
                           ? &CompteursArticles[static_cast<size_t>(SlotBaseCourant())][static_cast<size_t>(lNumero)]
                           : nullptr;
  int32_t lCompteurLocal = 0;
  if (!lCompteur) {
    // A table without number still gets fresh idents: one past the largest.
    if (XiDernier(e, 1)) lCompteurLocal = static_cast<int32_t>(LireChamp32(e + 4));
    // XiDernier has just loaded another record into the buffer, so the new one is copied again and
    // its tag cleared again.
    std::memcpy(e, lNouveau.data(), lTaille);
    std::memset(e, 0, 4);
    lCompteur = &lCompteurLocal;
  }
  *lCompteur += 1;
  EcrireChamp32(e + 4, static_cast<uint32_t>(*lCompteur));
  XiInserer(e);
  // An insert succeeds with XI_TROUVE, whereas Modifier and Supprimer below test for XI_AUCUN.
  const bool lInsere = StatutXi == XI_TROUVE;
  if (lInsere) {
    SignalerModification(0, lNumero, 0);
    ApresCreation();
    MarquerBaseModifiee();
  } else {
    *lCompteur -= 1;
  }
  TerminerModificationLocale(nullptr);
  return lInsere;
}

std::vector<uint8_t> TUniteTable::RequeteCreation(const uint8_t* aEnregistrement) {
  return ImageOrdre(aEnregistrement);
}

// Tells whether the links of aNouveau can travel as idents. Link 7 whose record has gone is
// refused if it was just set, but accepted if aAncien already held 7 for the same table. Without
// aAncien, each unresolved link counts as newly set.
bool TUniteTable::LiensResolus(const uint8_t* aNouveau, const uint8_t* aAncien) const {
  for (const TypeChampImage& c : FDescription.Champs) {
    if (c.Genre != GenreChampImage::Lien && c.Genre != GenreChampImage::LienDirect) continue;
    uint32_t lIdent;
    const uint32_t lLien = LireChamp32(aNouveau + c.OffsetMemoire);
    const int32_t lTable = TableLiee(c, aNouveau);
    if (IdentDeLienResolu(lTable, lLien, lIdent)) continue;
    // A link left as it was whose record has gone goes as 0, as in the base file.
    const bool lPose = !aAncien || LireChamp32(aAncien + c.OffsetMemoire) != lLien || TableLiee(c, aAncien) != lTable;
    // Where ZeroSignifiant is set, even an unchanged dead link is refused, because it would go out
    // as 0.
    if (lPose || c.ZeroSignifiant) return false;
  }
  return true;
}

bool TUniteTable::Modifier(CodeTraitement aCode, const void* aNouveau) {
  ModeleTable_detail::TCommande lCommande(aCode);
  uint8_t* e = Enregistrement();
  if (!e) return false;
  const uint32_t lTaille = FDescription.TailleMemoire;
  if (LienEstHorsModeExclusif()) {
    const uint32_t lIdent = Ident();
    const uint8_t* n = static_cast<const uint8_t*>(aNouveau);
    const std::vector<uint8_t> lNouveau(n, n + lTaille), lTampon(e, e + lTaille);
    // The links are compared with the stored record: the caller may have edited the buffer itself,
    // which is put back as it was.
    std::vector<uint8_t> lAncien;
    const uint32_t lNumero = XiNumeroCourant(e);
    // If the stored record cannot be reached, lAncien stays empty and no dead link is tolerated.
    if (lNumero != 0 && XiAllerA(e, lNumero)) lAncien.assign(e, e + lTaille);
    std::memcpy(e, lTampon.data(), lTaille);
    if (!LiensResolus(lNouveau.data(), lAncien.empty() ? nullptr : lAncien.data())) return false;
    // A link into this same table moves its current record while the image is built, hence the
    // bracket.
    EmpilerPosition();
    std::vector<uint8_t> lImage = ImageOrdre(lNouveau.data());
    DepilerPosition();
    return LienRequete(aCode, lIdent, static_cast<uint32_t>(lImage.size()), lImage.data(), AttenteModification()) != 0;
  }
  DebuterModificationLocale(true, true);
  // The tag and ident of the current record are put back over whatever aNouveau holds in its first
  // eight bytes. A record assembled elsewhere thus cannot change the identity of the one it
  // replaces.
  uint8_t lTagIdent[8];
  std::memcpy(lTagIdent, e, 8);
  if (aNouveau != e) std::memmove(e, aNouveau, lTaille);
  std::memcpy(e, lTagIdent, 8);
  XiModifier(e);
  const bool lFait = StatutXi == XI_AUCUN;
  if (lFait) {
    int32_t lTag;
    std::memcpy(&lTag, lTagIdent, 4);
    SignalerModification(1, FDescription.NumeroTable, static_cast<uint32_t>(lTag));
    MarquerBaseModifiee();
  }
  TerminerModificationLocale(nullptr);
  return lFait;
}

bool TUniteTable::ModifierChamp(CodeTraitement aCode, uint16_t aOffset, const void* aValeur, uint32_t aTaille) {
  uint8_t* e = Enregistrement();
  // Offsets below 8 are refused because the tag and the ident lie there.
  if (!e || aOffset < 8 || aOffset + aTaille > FDescription.TailleMemoire) return false;
  if (LienEstHorsModeExclusif()) {
    // Stacked on this road alone: the local one ends in Modifier, which stacks the same code
    // itself.
    ModeleTable_detail::TCommande lCommande(aCode);
    std::vector<uint8_t> lValeur(static_cast<const uint8_t*>(aValeur), static_cast<const uint8_t*>(aValeur) + aTaille);
    for (const TypeChampImage& c : FDescription.Champs) {
      if ((c.Genre != GenreChampImage::Lien && c.Genre != GenreChampImage::LienDirect) || c.OffsetMemoire != aOffset)
        continue;
      // A link travels as its record's ident: checked against the stored record as a modify is.
      if (aTaille != 4) return false;
      std::vector<uint8_t> lAncien;
      const uint32_t lNumero = XiNumeroCourant(e);
      const std::vector<uint8_t> lTampon(e, e + FDescription.TailleMemoire);
      if (lNumero != 0 && XiAllerA(e, lNumero)) lAncien.assign(e, e + FDescription.TailleMemoire);
      std::memcpy(e, lTampon.data(), lTampon.size());
      // Starts from the stored record and changes just this link, so other unsaved edits in the
      // buffer do not weigh on the check, and a dead link left elsewhere is still tolerated.
      std::vector<uint8_t> lNouveau = lAncien.empty() ? lTampon : lAncien;
      std::memcpy(lNouveau.data() + aOffset, lValeur.data(), 4);
      if (!LiensResolus(lNouveau.data(), lAncien.empty() ? nullptr : lAncien.data())) return false;
      uint32_t lIdent = 0;
      // The value sent is the ident, not the record number: link 7 to a record of ident 120 goes
      // out as 120. A dead link that passed the check leaves as 0.
      IdentDeLienResolu(TableLiee(c, lNouveau.data()), LireChamp32(lValeur.data()), lIdent);
      EcrireChamp32(lValeur.data(), lIdent);
      break;
    }
    return LienRequete(aCode, Ident(), aTaille, lValeur.data(), AttenteModification()) != 0;
  }
  // The whole buffer is taken, so edits already made in it are stored together with the field.
  std::vector<uint8_t> lNouveau(e, e + FDescription.TailleMemoire);
  std::memcpy(lNouveau.data() + aOffset, aValeur, aTaille);
  return Modifier(aCode, lNouveau.data());
}

bool TUniteTable::Supprimer(CodeTraitement aCode) {
  ModeleTable_detail::TCommande lCommande(aCode);
  uint8_t* e = Enregistrement();
  if (!e) return false;
  if (LienEstHorsModeExclusif()) return LienRequete(aCode, Ident(), 0, nullptr, FDescription.AttenteServeur) != 0;
  const uint32_t lNumero = XiNumeroCourant(e);
  DebuterModificationLocale(true, true);
  // Reload the stored record: unsaved edits in the buffer are dropped.
  bool lFait = lNumero != 0 && XiAllerA(e, lNumero);
  if (lFait) {
    int32_t lTag;
    std::memcpy(&lTag, e, 4);
    // The cascade runs while the record can still be read. It may move this table, so the record
    // is made current again before being signalled and deleted; otherwise another one could be
    // removed.
    CascadeSuppression();
    XiAllerA(e, lNumero);
    SignalerModification(2, FDescription.NumeroTable, static_cast<uint32_t>(lTag));
    XiSupprimer(e);
    lFait = StatutXi == XI_AUCUN;
    if (lFait) MarquerBaseModifiee();
  }
  TerminerModificationLocale(nullptr);
  return lFait;
}

bool TUniteTable::Ouvrir(CodeTraitement aCode) {
  ModeleTable_detail::TCommande lCommande(aCode);
  DebuterModificationLocale(true, true);
  // Any table already held in the current base is released first, with its records and saved
  // positions.
  CreerTable();
  MarquerBaseModifiee();
  TerminerModificationLocale(nullptr);
  return true;
}

// Visits the linked records of a relation. For pairs (9,1), (4,2), (9,3) and (0,5), direct mode
// visits 9, 4 and 9 in that order with memberships 1, 2 and 3, while the other mode visits 4 then
// 9 once each without moving the relation to a membership. Pairs with Lie at 0 are dropped in
// both.
bool ParcourirAppartenances(TUniteTable& aCible, TUniteTable& aRelation,
                            const std::vector<TypeLienAppartenance>& aLiens, bool aDirect, TypeRappelTable aRappel,
                            void* aDonnees) {
  std::vector<TypeLienAppartenance> lLiens;
  for (const TypeLienAppartenance& l : aLiens)
    if (l.Lie != 0) lLiens.push_back(aDirect ? l : TypeLienAppartenance{l.Lie, 0});
  if (!aDirect) {
    std::sort(lLiens.begin(), lLiens.end(), [](const auto& a, const auto& b) { return a.Lie < b.Lie; });
    lLiens.erase(std::unique(lLiens.begin(), lLiens.end(), [](const auto& a, const auto& b) { return a.Lie == b.Lie; }),
                 lLiens.end());
  }
  if (lLiens.empty() || !aCible.Existe()) return false;
  bool r = false;
  // Both positions are saved, as the visit can move both tables. A pair whose record cannot be
  // reached is skipped, and the first callback that answers true ends the visit.
  aCible.EmpilerPosition();
  aRelation.EmpilerPosition();
  // Direct mode also makes the membership current, for callers that read or carry it.
  for (const TypeLienAppartenance& l : lLiens)
    if (aCible.AllerA(l.Lie) && (l.Appartenance == 0 || aRelation.AllerA(l.Appartenance)) && (r = aRappel(aDonnees)))
      break;
  aRelation.DepilerPosition();
  aCible.DepilerPosition();
  return r;
}
