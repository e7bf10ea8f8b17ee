/*
 * Keeps host passwords in the desktop secret service through libsecret, under a schema whose items
 * carry host and user attributes. OpenSecretService hands out a DesktopSecretStore only after a
 * session bus can be found and the service answers. The store reads every item of the schema with
 * one search on first use into an in-memory map. Lookup answers from that map alone, while Store
 * and Remove call the service first and change the map only when the call succeeded.
 */
#include "platform/secrets/SecretStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <libsecret/secret.h>

namespace {

// Built once on first call and shared by every store, search and clear. The null-named entry ends
// the attribute list, and the trailing zero and nulls fill the schema's reserved fields.
const SecretSchema* HostPasswordSchema() {
    static const SecretSchema schema = {"org.orvane.HostPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Without a bus address GLib would try to launch a bus of its own.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Owns the GError that a libsecret call may set through &error, and frees it when the scope ends.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
};

class DesktopSecretStore : public ISecretStore {
public:
    bool Store(const std::string& host, const std::string& user,
               const std::string& password) override {
        auto known = Known().find({host, user});
        if (known != Known().end() && known->second == password) return true;
        std::string label = "Orvane host password: " + user + "@" + host;
        ErrorHolder e;
        bool stored = secret_password_store_sync(
            HostPasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
            nullptr, &e.error, "host", host.c_str(), "user", user.c_str(), nullptr);
        // The map changes only after the service accepted the item, so a refused store leaves
        // Lookup with the old value or none.
        if (stored) Known()[{host, user}] = password;
        return stored;
    }

    // Makes no bus call after the first load; the answer comes from the map kept by Store and
    // Remove.
    std::optional<std::string> Lookup(const std::string& host, const std::string& user) override {
        auto known = Known().find({host, user});
        if (known == Known().end()) return std::nullopt;
        return known->second;
    }

    bool Remove(const std::string& host, const std::string& user) override {
        auto known = Known().find({host, user});
        if (known == Known().end()) return true;
        ErrorHolder e;
        secret_password_clear_sync(HostPasswordSchema(), nullptr, &e.error, "host", host.c_str(),
                                   "user", user.c_str(), nullptr);
        // On failure the entry stays in the map, so Lookup keeps returning it.
        if (e.error) return false;
        Known().erase(known);
        return true;
    }

private:
    using Key = std::pair<std::string, std::string>;

    // Every password of ours, read with one search the first time one is needed: a session
    // of thousands of hosts must not make a round trip per host.
    std::map<Key, std::string>& Known() {
        // The flag is set before loading, so a failed or empty load is never retried and the map
        // simply starts empty.
        if (!m_loaded) {
            m_loaded = true;
            LoadAll();
        }
        return m_known;
    }

    void LoadAll() {
        ErrorHolder e;
        // An empty attribute table matches every item of the schema; the flags ask for all
        // matches, unlocked and with secrets loaded.
        GHashTable* none = g_hash_table_new(g_str_hash, g_str_equal);
        GList* items = secret_password_searchv_sync(
            HostPasswordSchema(), none,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                           SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &e.error);
        g_hash_table_unref(none);
        // Items lacking either attribute, or whose secret cannot be retrieved or is not text, are
        // skipped; a later item with the same host and user replaces an earlier one.
        for (GList* l = items; l; l = l->next) {
            auto* item = static_cast<SecretRetrievable*>(l->data);
            GHashTable* attributes = secret_retrievable_get_attributes(item);
            auto* host = static_cast<const char*>(g_hash_table_lookup(attributes, "host"));
            auto* user = static_cast<const char*>(g_hash_table_lookup(attributes, "user"));
            ErrorHolder retrieveError;
            SecretValue* value =
                secret_retrievable_retrieve_secret_sync(item, nullptr, &retrieveError.error);
            if (host && user && value) {
                if (const char* text = secret_value_get_text(value)) m_known[{host, user}] = text;
            }
            if (value) secret_value_unref(value);
            g_hash_table_unref(attributes);
        }
        g_list_free_full(items, g_object_unref);
    }

    bool m_loaded = false;
    std::map<Key, std::string> m_known;
};

}  // namespace

std::unique_ptr<ISecretStore> OpenSecretService() {
    if (!SessionBusKnown()) return nullptr;
    ErrorHolder e;
    // Opening the service with a session only proves that it answers; the reference is dropped at
    // once, and the store's later calls go through libsecret's default service.
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e.error);
    if (!service) return nullptr;
    g_object_unref(service);
    return std::make_unique<DesktopSecretStore>();
}
