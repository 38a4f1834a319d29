#pragma once
// A process-wide service that a test or a tool may swap for another: the clock, the random
// source, the sound player, printing. Each service derives from Swappable<Service> and names
// this machine's own with a static Service::system(); instance() answers the one installed,
// else that one.
#include <atomic>

namespace platform {

template <class Service>
class Swappable {
  public:
    // The service in use: the installed one, else this machine's.
    static Service& instance() {
        if (Service* installed = slot().load(std::memory_order_acquire)) return *installed;
        return Service::system();
    }

    // Installs service (not owned; nullptr puts this machine's back) and answers the one
    // installed before, nullptr when that was this machine's. The caller keeps service alive
    // while it is installed.
    static Service* setInstance(Service* service) { return slot().exchange(service, std::memory_order_acq_rel); }

    // Installs a service for the life of a scope and puts the previous one back afterwards.
    class Scoped {
      public:
        explicit Scoped(Service& service) : _previous(setInstance(&service)) {}
        ~Scoped() { setInstance(_previous); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

      private:
        Service* _previous;
    };

  private:
    static std::atomic<Service*>& slot() {
        static std::atomic<Service*> installed{nullptr};
        return installed;
    }
};

}  // namespace platform
