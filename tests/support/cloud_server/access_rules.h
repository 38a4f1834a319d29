#pragma once
// The cloud's security rules as the loopback cloud enforces them: the project's own rules file
// (cloud/database.rules.json, the one deployed to the real cloud), read and evaluated here, so
// a test that passes proves the rules the shop relies on.
//
// What is understood is what the file uses: ".read", ".write" and ".indexOn" on fixed keys and
// "$" wildcards; expressions over auth (uid, token.email), root, data and newData (child,
// parent, exists, val, hasChild), the wildcards' values, text, null and true/false literals,
// ==, !=, &&, || and !, and parentheses. Anything else in the file is refused when it is read.
//
// As the cloud does: a read or write is allowed when a rule on the path or any node above it
// says so, a rule that cannot be evaluated (a child of null, say) counts as false, and each
// key of a merge is checked on its own against the tree as it will be after the whole merge.
#include "mireld/value.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace cloudtest {

// Who is asking; a null auth when uid is empty.
struct RuleAuth {
    QString uid;
    QString email;
};

class AccessRules {
  public:
    // Reads the rules file; throws std::runtime_error when it cannot be read or holds
    // something this reader does not understand.
    static AccessRules fromFile(const QString& path);
    explicit AccessRules(const mireld::Value& rulesDocument);
    ~AccessRules();
    AccessRules(AccessRules&&) noexcept;
    AccessRules& operator=(AccessRules&&) noexcept;

    bool canRead(const RuleAuth& auth, const mireld::Value& tree, const QStringList& path) const;
    // writes: each written path with the tree as it is after every write.
    bool canWrite(const RuleAuth& auth, const mireld::Value& before, const mireld::Value& after,
                  const QList<QStringList>& writes) const;
    // Whether a query at the path may order by the child (".value" for "$value").
    bool indexed(const QStringList& path, const QString& child) const;

    // The parsed rules (access_rules.cpp).
    struct Node;

  private:
    std::unique_ptr<Node> _root;
};

}  // namespace cloudtest
