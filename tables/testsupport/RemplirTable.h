// Test helpers of the table units: records put straight into a table (the
// base loader's road, no order), and image bytes built field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store/Xi.h"
#include "tables/ModeleTable.h"

// Inserts aEnregistrement (a whole memory record) with ident aIdent; returns its record number (0 on failure).
inline uint32_t InsererEnregistrement(TUniteTable& aUnite, uint32_t aIdent, std::vector<uint8_t> aEnregistrement)
{
  uint8_t* e = aUnite.Enregistrement();
  if (!e) return 0;
  aEnregistrement.resize(aUnite.Description().TailleMemoire);
  std::memcpy(aEnregistrement.data() + 4, &aIdent, 4);
  std::memcpy(e, aEnregistrement.data(), aEnregistrement.size());
  XiInserer(e);
  return StatutXi == XI_TROUVE ? XiNumeroCourant(e) : 0;
}

// A byte image under construction: values written at their offsets.
struct TImageEssai {
  std::vector<uint8_t> Octets;
  explicit TImageEssai(size_t aTaille) : Octets(aTaille, 0) {}
  TImageEssai& U32(size_t aOffset, uint32_t v)
  {
    std::memcpy(Octets.data() + aOffset, &v, 4);
    return *this;
  }
  TImageEssai& U8(size_t aOffset, uint8_t v)
  {
    Octets[aOffset] = v;
    return *this;
  }
  TImageEssai& Double(size_t aOffset, double v)
  {
    std::memcpy(Octets.data() + aOffset, &v, 8);
    return *this;
  }
  TImageEssai& Texte(size_t aOffset, const std::string& t)
  {
    Octets[aOffset] = static_cast<uint8_t>(t.size());
    std::memcpy(Octets.data() + aOffset + 1, t.data(), t.size());
    return *this;
  }
  TImageEssai& Remplir(size_t aOffset, size_t n, uint8_t v)
  {
    std::memset(Octets.data() + aOffset, v, n);
    return *this;
  }
};

inline std::vector<uint8_t> ImageCourante(TUniteTable& aUnite)
{
  std::vector<uint8_t> lImage(aUnite.Description().TailleImage);
  aUnite.VersEnregistrementFichier(aUnite.Enregistrement(), lImage.data(), 0, 1);
  return lImage;
}

inline std::string SectionTable(TUniteTable& aUnite, const TypeLongSet* aListe = nullptr)
{
  TMemoryStream f;
  aUnite.EcrireTable(f, aListe);
  return f.Texte();
}

// Fields of a memory record under construction.
inline void EcrireTexte(std::vector<uint8_t>& e, size_t o, const std::string& t)
{
  e[o] = static_cast<uint8_t>(t.size());
  std::memcpy(e.data() + o + 1, t.data(), t.size());
}
inline void EcrireU32(std::vector<uint8_t>& e, size_t o, uint32_t v) { std::memcpy(e.data() + o, &v, 4); }
inline void EcrireDouble(std::vector<uint8_t>& e, size_t o, double v) { std::memcpy(e.data() + o, &v, 8); }
