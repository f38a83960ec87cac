// Sorted association of 32-bit keys with short-string values (at most 255
// bytes), optionally searchable by value. Storing the default value removes
// the key; a missing key answers the default value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"

class TAssociationCardinalString : public TObject {
  VESTRAL_CLASSE(TAssociationCardinalString)
public:
  TAssociationCardinalString(std::string_view aValeurParDefaut, bool aRechercheParValeur, bool aValeursPossedees,
                             bool aClesUniques);
  ~TAssociationCardinalString() override;

  void Definir(std::uint32_t aCle, std::string_view aValeur);
  std::string Valeur(std::uint32_t aCle) const;
  // Searchable associations only.
  bool ChercherCle(std::string_view aValeur, std::uint32_t& aCle) const;
  void Vider();
  std::int32_t Nombre() const { return mNombre; }
  const std::string& ValeurParDefaut() const { return mValeurParDefaut; }

protected:
  // Called on a value that leaves the association when values are owned.
  virtual void LibererValeur(const std::string& aValeur) {}

private:
  struct TEntree {
    std::uint32_t Cle;
    std::string Valeur;
  };
  bool InferieurCle(std::int32_t a, std::uint32_t aCle, std::string_view aValeur) const;
  bool InferieurValeur(std::int32_t a, std::string_view aValeur, std::uint32_t aCle) const;
  std::size_t PremierParCle(std::uint32_t aCle) const;
  void Inserer(std::uint32_t aCle, std::string_view aValeur);
  void Retirer(std::size_t aPositionCle);
  void Abandonner(const std::string& aValeur, std::int32_t aSaufEntree);

  std::vector<TEntree> mEntrees;
  std::vector<std::int32_t> mIndexCles;
  std::vector<std::int32_t> mIndexValeurs;
  std::vector<std::int32_t> mLibres;
  std::int32_t mNombre = 0;
  bool mClesUniques;
  bool mValeursPossedees;
  bool mRechercheParValeur;
  std::string mValeurParDefaut;
};
