#include "tables/references/VersionProduit.h"

TypeGenresIdentifiant GenresIdentifiantResponsable;
TypeGenresIdentifiant GenresIdentifiantProfesseur;
TypeGenresIdentifiant GenresIdentifiantEleve;

void RemplirVersionProduit(TypeVersion& aVersion)
{
  aVersion.Nom = "VESTRAL Monoposte";
  aVersion.Majeure = 8;
  aVersion.Mineure = 0;
  aVersion.Release = 1;
  aVersion.Build = 4;
}

void ExtraireJusquAuSeparateur(std::string& aSource, const std::string& aSeparateur, std::string& aTete)
{
  const size_t lPosition = aSeparateur.empty() ? std::string::npos : aSource.find(aSeparateur);
  if (lPosition == std::string::npos) {
    aTete = aSource;
    aSource.clear();
    return;
  }
  aTete = aSource.substr(0, lPosition);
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
