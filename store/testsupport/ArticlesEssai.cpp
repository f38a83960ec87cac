/*
 * Ties each test article class to its parent and its numbered columns, which must match the
 * numbers the header's getters and setters pass, and gives TEntreeEssai its two indexes.
 */
#include "store/testsupport/ArticlesEssai.h"

void TEntreeEssai::Initialiser(TTable* aTable) {
  aTable->AjouterIndexParChamps("Cle", {{0, 0, 0}}, ruiSansRegle);
  // Uniqueness bears on the pair: id 7 may appear with module 1 and again with module 2, but not
  // twice with module 1.
  aTable->AjouterIndexParChamps("Ressource", {{1, 0, 0}, {2, 0, 0}}, ruiCleUniqueSiNonNulle);
}

ARTICLE_DEFINIR(TEntreeEssai, TArticle, PROPRIETE_STRING(Cle, 0), PROPRIETE_INTEGER(IdRessource, 1),
                PROPRIETE_CARDINAL(Module, 2), PROPRIETE_OBJET(Objet, 3, TObject))
ARTICLE_DEFINIR(TEssaiTrou, TArticle, PROPRIETE_INTEGER(A, 0), PROPRIETE_STRING(B, 1), PROPRIETE_CARDINAL(D, 3))
ARTICLE_DEFINIR(TEssaiCible, TArticle, PROPRIETE_STRING(Nom, 0))
ARTICLE_DEFINIR(TEssaiSource, TArticle, PROPRIETE_STRING(Nom, 0),
                PROPRIETE_REFERENCE(Cible, 1, TEssaiCible, true, true))
ARTICLE_DEFINIR(TEssaiSourceDerivee, TEssaiSource, PROPRIETE_INTEGER(Rang, 2))
ARTICLE_DEFINIR(TEssaiBoucleA, TArticle, PROPRIETE_REFERENCE(VersB, 0, TEssaiBoucleB, false, true))
ARTICLE_DEFINIR(TEssaiBoucleB, TArticle, PROPRIETE_REFERENCE(VersA, 0, TEssaiBoucleA, false, true))
ARTICLE_DEFINIR(TEssaiValeur, TArticle, PROPRIETE_INTEGER(Valeur, 0), PROPRIETE_STRING(Nom, 1))
