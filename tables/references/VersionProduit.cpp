/*
 * Fills the version record, cuts fields off combined texts, and holds the identifier labels, which
 * are empty until InitialiserGenresIdentifiant runs.
 */
#include "tables/references/VersionProduit.h"

#include "link/VersionProduit.h"

TypeGenresIdentifiant GenresIdentifiantResponsable;
TypeGenresIdentifiant GenresIdentifiantProfesseur;
TypeGenresIdentifiant GenresIdentifiantEleve;

void RemplirVersionProduit(TypeVersion& aVersion)
{
  aVersion.Nom = "VESTRAL Monoposte";
  aVersion.Majeure = VersionProduitMajeure;
  aVersion.Mineure = VersionProduitMineure;
  aVersion.Release = VersionProduitRelease;
  aVersion.Build = VersionProduitBuild;
}

void ExtraireJusquAuSeparateur(std::string& aSource, const std::string& aSeparateur, std::string& aTete)
{
  // Searching for an empty text would match at position 0 and remove nothing, so a caller looping
  // until the source is empty would never finish. It is treated as not found instead.
  const size_t lPosition = aSeparateur.empty() ? std::string::npos : aSource.find(aSeparateur);
  if (lPosition == std::string::npos) {
    aTete = aSource;
    aSource.clear();
    return;
  }
  aTete = aSource.substr(0, lPosition);
  // The head is copied out first, since this erases it along with the separator.
  aSource.erase(0, lPosition + aSeparateur.size());
}

void InitialiserGenresIdentifiant()
{
  GenresIdentifiantResponsable = {"Nom + Pr\xE9nom + Code INE", "Identifiant ENT"};
  GenresIdentifiantProfesseur = {"NUMEN", "Identifiant ENT"};
  GenresIdentifiantEleve = {"Code INE", "Identifiant ENT"};
}

void FinaliserGenresIdentifiant()
{
  GenresIdentifiantResponsable = {};
  GenresIdentifiantProfesseur = {};
  GenresIdentifiantEleve = {};
}
