// Growable list of course-block pointers with 1-based positions. It owns the
// pointer array only: the blocks stay with their owner.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TBloc;

class TKalList {
 public:
  static constexpr int32_t CapaciteMaximale = 134217727;

  TKalList() = default;
  TKalList(const TKalList&) = delete;
  TKalList& operator=(const TKalList&) = delete;
  virtual ~TKalList() { Vider(); }

  // Appends and answers the new count (the position of the added block).
  int32_t Ajouter(TBloc* aBloc);
  TBloc* Element(int32_t aPosition) const;
  // Removes the position; the following blocks move down one place.
  void Retirer(int32_t aPosition);
  void SetCapacite(int32_t aN);
  // New positions hold nullptr.
  void SetNombre(int32_t aN);
  void Vider();

  int32_t Nombre() const { return nombre_; }
  int32_t Capacite() const { return capacite_; }

 protected:
  virtual void Agrandir();
  // Raises EListError with the message formatted with aValeur.
  [[noreturn]] virtual void Erreur(std::string_view aMessage, int32_t aValeur) const;

 private:
  std::vector<TBloc*> elements_;  // size = capacity
  int32_t nombre_ = 0;
  int32_t capacite_ = 0;
};
