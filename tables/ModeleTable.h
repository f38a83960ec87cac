// Table-unit template. A table of a school base is one constant description
// (module number, table number, record sizes, the fields of its file image,
// its indexes) given to a TUniteTable; a table module adds only what differs
// (image builders, cascades, queries) by deriving from it.
//
// Memory record: int32 tag word at 0, uint32 ident at 4, then the table's
// fields; links are record numbers of the linked table (0 = none). File image:
// the ident at 0, then the fields, links turned into the linked record's ident
// (0 when none or gone). One record table per base slot (BaseCourante); every
// routine is safe on a slot without a table: counts 0, finds nothing, writes
// nothing, refuses changes.
//
// A unit is registered by its table's unit start-up (the folder's unit list,
// never at construction), so the registry of a base (free all, save and
// restore all positions) and link resolution need no list of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/CodeTraitement.h"
#include "platform/Streams.h"
#include "store/Comparai.h"
#include "store/LongSet.h"
#include "store/Stockage.h"
#include "tables/ParametresBase.h"

enum class GenreChampImage : uint8_t {
  Copie,       // Taille bytes copied as they stand
  Texte,       // ShortString of capacity Taille (Taille + 1 bytes), length byte clamped
  Lien,        // record number of table TableLiee written as that record's ident (4 bytes)
  LienDirect,  // the same, loading the linked record as it stands (that table's cursor moves to it,
               // but for an order's image: ImageOrdre)
  Caracteres,  // the Taille characters of a ShortString (a fixed-length code), without its length byte
};

struct TypeChampImage {
  GenreChampImage Genre;
  uint16_t OffsetMemoire;
  uint16_t OffsetImage;
  uint16_t Taille;         // bytes (Copie) or capacity (Texte); 4 for Lien
  int16_t TableLiee = -1;  // table number of a link
  // A link whose 0 has a meaning of its own (a class: "no class"): never sent
  // as 0 in place of a record that has gone.
  bool ZeroSignifiant = false;
};

struct TypeSegmentIndex {
  uint16_t Offset;  // in the memory record
  uint16_t Longueur;
  TypeFonctionComparaison Comparaison;
};

struct TypeIndexTable {
  bool Unique;
  std::vector<TypeSegmentIndex> Segments;
};

struct TypeDescriptionTable {
  const char* Nom;
  int32_t NumeroTable;  // 0..147, -1 when never saved
  uint8_t Module;       // MM of the table's operation codes
  uint32_t TailleMemoire;
  uint32_t TailleImage;
  std::vector<TypeChampImage> Champs;  // the ident is written by the template
  std::vector<TypeIndexTable> Index;   // indexes 2..n; index 1 (ident) is always made
  bool PositionsSurPileXi = false;     // positions saved on the record table's own stack
  bool HorsEmpilerPositionsTables = false;
  bool HorsLibererToutesLesTables = false;
  bool AttenteServeur = false;  // show-wait flag of its change orders
  // Records without ident: the first description index is index 1 (the ident
  // word then holds data, written at image offset 0 as it stands).
  bool SansIdent = false;
  // Only its modify orders show the wait (its create and delete orders do not).
  bool AttenteModifications = false;
};

// A 32-bit field of a record or image, where it may sit unaligned.
inline uint32_t LireChamp32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void EcrireChamp32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Callback of the walkers: true stops the walk.
using TypeRappelTable = bool (*)(void* aDonnees);

// Count-down wait window of a local list delete of more than one record. The
// default shows the window, except headless (no operator) where none opens.
struct TypeAttenteListe {
  void* (*Ouvrir)(uint32_t aNombre);  // null: no window
  void (*Decrementer)(void* aFenetre);
  void (*Fermer)(void* aFenetre);
};
TypeAttenteListe& AttenteListe();
// The count-down window ("ZelConstTraitementEnCours", one step per record).
TypeAttenteListe AttenteListeFenetre();

class TUniteTable {
 public:
  explicit TUniteTable(const TypeDescriptionTable& aDescription);
  virtual ~TUniteTable();
  TUniteTable(const TUniteTable&) = delete;
  TUniteTable& operator=(const TUniteTable&) = delete;

  const TypeDescriptionTable& Description() const { return FDescription; }
  // Handle (= current-record buffer) of the current base's table; null when none.
  void* Handle() const;
  uint8_t* Enregistrement() const { return static_cast<uint8_t*>(Handle()); }
  bool Existe() const { return Handle() != nullptr; }
  uint32_t Ident() const;          // ident of the current record, 0 when none
  uint32_t NumeroCourant() const;  // record number of the current record, 0 when none

  void LibererTable();
  void EmpilerPosition();
  void DepilerPosition();

  // Mode 2 builds nothing. Otherwise fills TailleImage bytes from the record and
  // stores the tag into the record's tag word.
  virtual bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode);
  // The image written into the base file's section; the order image unless the
  // table's section record differs from what its orders carry.
  virtual void VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) {
    VersEnregistrementFichier(aEnregistrement, aImage, 0, 1);
  }
  uint32_t Nombre() const;
  uint32_t TailleSection(uint32_t aNombre) const { return aNombre * TailleImageSection(); }
  void EcrireEnregistrement(TStream& aFlux);
  // Records in ascending ident order, or the listed idents in list order; an
  // absent listed ident gets a zeroed image so the section keeps its size.
  virtual void EcrireTable(TStream& aFlux, const TypeLongSet* aListe);

  // Image back to a memory record: idents of links turned into record numbers of
  // this base (0 when the linked record is not there), length bytes clamped.
  void DepuisEnregistrementFichier(const uint8_t* aImage, uint8_t* aEnregistrement) const;
  // Where the ident sits in the file image: 0, or 4 for the few tables whose
  // image starts with a reference word (a zero ident there is a missing record).
  virtual uint16_t OffsetIdentImage() const { return 0; }
  // Zero-fills the current-record buffer.
  void ViderEnregistrement();

  void CreerTable();
  bool Trouver(uint32_t aIdent);
  // Loads record number aNumero (0 or gone: false, buffer cleared).
  bool AllerA(uint32_t aNumero);

  // Fields of the current record; empty or 0 without a table. Texts are read
  // with their length byte clamped to the capacity.
  std::string Texte(uint16_t aOffset, uint8_t aCapacite) const;
  uint32_t Valeur32(uint16_t aOffset) const;
  // The field of record aNumero (0 when there is none); the position is kept.
  uint32_t Valeur32De(uint32_t aNumero, uint16_t aOffset);
  // What aLire reads with record aNumero current, aDefaut when it does not
  // load; the position is kept.
  template <typename T, typename F>
  T LireSur(uint32_t aNumero, T aDefaut, F aLire) {
    if (aNumero == 0 || !Existe()) return aDefaut;
    EmpilerPosition();
    const T v = AllerA(aNumero) ? static_cast<T>(aLire()) : aDefaut;
    DepilerPosition();
    return v;
  }
  uint8_t Octet(uint16_t aOffset) const;

  // Every record of index aIndex that aFiltre accepts (all when null), the
  // record numbers collected first so the callback may change or delete them;
  // true when a callback stopped the walk. The position is kept.
  bool PourChaque(uint32_t aIndex, TypeRappelTable aRappel, void* aDonnees, TypeRappelTable aFiltre = nullptr,
                  void* aDonneesFiltre = nullptr);
  // Records of index aIndex from position aDepuis (1 = first) while aTant accepts them.
  bool PourChaqueTantQue(uint32_t aIndex, uint32_t aDepuis, TypeRappelTable aTant, void* aDonneesTant,
                         TypeRappelTable aRappel, void* aDonnees);
  // Walks the records of index aIndex whose uint32 key field at aOffsetCle
  // (the index's first segment) equals aCle; the next record is taken before
  // each callback, which may change or delete the record it is given.
  bool PourChaqueDe(uint32_t aIndex, uint16_t aOffsetCle, uint32_t aCle, TypeRappelTable aRappel, void* aDonnees);

  // Records of index aIndex whose key fields (each 1, 2 or 4 bytes at an
  // offset of the memory record) hold the given values, the index searched
  // from those values with every other field 0; the record numbers are
  // collected first, so the callback may change or delete records. The
  // position is kept.
  struct TypeChampCle {
    uint16_t Offset;
    uint8_t Taille;
    uint32_t Valeur;
  };
  bool PourChaqueAvecCle(uint32_t aIndex, std::initializer_list<TypeChampCle> aCle, TypeRappelTable aRappel,
                         void* aDonnees);
  // Record numbers that PourChaqueAvecCle would visit, in index order.
  std::vector<uint32_t> NumerosAvecCle(uint32_t aIndex, std::initializer_list<TypeChampCle> aCle);

  // Change orders: server road when the link is connected and not exclusive,
  // else applied here. aNouveau is a whole memory record; a local create whose
  // linked (parent) record does not exist is refused, and the new record's
  // reference (tag word) is 0 whatever aNouveau holds there. aModele, when
  // given, is the stored record the new one is made from (a part of a record
  // cut, a copy): on the server road a link it carries unchanged whose record
  // has gone goes as 0, as a modify sends it.
  bool Creer(CodeTraitement aCode, const void* aNouveau, const void* aModele = nullptr);
  bool Modifier(CodeTraitement aCode, const void* aNouveau);
  // A link field is given as a record number: the server gets its ident,
  // under the links' rule of a modify (LiensResolus).
  bool ModifierChamp(CodeTraitement aCode, uint16_t aOffset, const void* aValeur, uint32_t aTaille);
  bool Supprimer(CodeTraitement aCode);
  // Deletes the listed record numbers (the list is not changed): on the server road
  // one list order (aCodeListe) carrying their references; here the delete order
  // aCodeSuppression on each record that still exists. An empty list does nothing.
  bool SupprimerDuTableau(CodeTraitement aCodeListe, CodeTraitement aCodeSuppression, const TypeLongSet& aListe);
  // Module-open order: the current base's table re-created empty.
  bool Ouvrir(CodeTraitement aCode);

  // Bytes of one record in the section: TailleImageSection() bytes made from
  // the image (the image itself unless the table has a shorter file layout).
  virtual uint32_t TailleImageSection() const { return FDescription.TailleImage; }
  virtual void ImageSection(const uint8_t* aImage, uint8_t* aSortie) const;

  // Request record of a create order sent to the server, built from a memory
  // record; the file image unless the table's create order has its own form.
  virtual std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement);
  // The links of a change order: one the caller sets now (every link of a
  // create; one that differs from aAncien, the stored record, for a modify)
  // must load, since ident 0 reads as "none" on the server; so must a link
  // whose 0 means something of its own (ZeroSignifiant). A link left as it was
  // whose record has gone goes as 0, as the base file writes it. A table with
  // links outside its description checks them too.
  virtual bool LiensResolus(const uint8_t* aNouveau, const uint8_t* aAncien) const;

 protected:
  // For tables whose section differs from the ident order: every record in
  // record-number order (index 0), and listed record numbers (not idents),
  // an absent one written as a zeroed image so the section keeps its size.
  void EcrireTableEnOrdreEnregistrement(TStream& aFlux);
  void EcrireListeDeNumeros(TStream& aFlux, const TypeLongSet& aListe);
  // A listed record about to be written (EcrireTable with a list): the buffer
  // may be adjusted for the file; nothing is stored back.
  virtual void AvantEcritureListee() {}
  // Follow-up of a local create, and dependent records of a local delete.
  virtual void ApresCreation() {}
  virtual void CascadeSuppression() {}
  void ConstruireImage(const uint8_t* aEnregistrement, uint8_t* aImage) const;
  // The image of a memory record sent in an order, made from a copy of it (it may be
  // this table's own buffer). The tables its direct links load keep their position:
  // only a record image written to the base leaves them on the linked record.
  std::vector<uint8_t> ImageOrdre(const void* aEnregistrement);
  // Table of a link field; a table whose link points to one table or another
  // by the record's content says which here.
  virtual int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* /*aEnregistrement*/) const {
    return aChamp.TableLiee;
  }

 private:
  bool AttenteModification() const { return FDescription.AttenteServeur || FDescription.AttenteModifications; }
  TypeDescriptionTable FDescription;
  void* FHandles[NombreSlotsBase] = {};
  TPile FPile;
};

// True while a teacher file is written (set by the base writer); some tables
// adjust their listed records for it.
extern bool ModeFichierProfesseur;

// Adds a unit to the registry (once; registration order is kept). A unit
// leaves it when it is destroyed.
void EnregistrerUniteTable(TUniteTable& aUnite);
// Registered unit of a table number; null when none is registered.
TUniteTable* UniteDeNumero(int32_t aNumeroTable);

// A walk over dated memberships (records of aRelation), each given as the
// record it links in aCible and the membership's own record number. Direct
// mode calls back once per membership, with both current; collect mode once per
// distinct linked record, ascending. A null link is passed over; positions kept.
struct TypeLienAppartenance {
  uint32_t Lie, Appartenance;
};
bool ParcourirAppartenances(TUniteTable& aCible, TUniteTable& aRelation,
                            const std::vector<TypeLienAppartenance>& aLiens, bool aDirect, TypeRappelTable aRappel,
                            void* aDonnees);
// Every registered unit, in registration order.
const std::vector<TUniteTable*>& UnitesTables();

// Turns a record number of aTable into that record's ident (0 and false when it
// does not load); 0 stays 0 with true. The table's cursor is unchanged.
bool ConvertirLienEnIdentifiant(int32_t& aLien, void* aTable);
// The ident of record aNumero of table aTable for an order: 0 with true for
// record 0; false when a given record does not load (or its table is missing).
bool IdentDeLienResolu(int32_t aTable, uint32_t aNumero, uint32_t& aIdent);

// The template routines of a table named E over its unit U, under the names the
// rest of the system calls (LibererTableE, NombreE, EcrireTableE, ...).
#define VESTRAL_ROUTINES_TABLE(E, U)                                                                      \
  inline void LibererTable##E() { (U).LibererTable(); }                                                   \
  inline void EmpilerPosition##E() { (U).EmpilerPosition(); }                                             \
  inline void DepilerPosition##E() { (U).DepilerPosition(); }                                             \
  inline bool VersEnregistrementFichier##E(uint8_t* aEnr, uint8_t* aImage, int32_t aTag, int32_t aMode) { \
    return (U).VersEnregistrementFichier(aEnr, aImage, aTag, aMode);                                      \
  }                                                                                                       \
  inline uint32_t Nombre##E() { return (U).Nombre(); }                                                    \
  inline uint32_t TailleSection##E(uint32_t aNombre) { return (U).TailleSection(aNombre); }               \
  inline void EcrireEnregistrement##E(TStream& aFlux) { (U).EcrireEnregistrement(aFlux); }                \
  inline void EcrireTable##E(TStream& aFlux, const TypeLongSet* aListe) { (U).EcrireTable(aFlux, aListe); }
