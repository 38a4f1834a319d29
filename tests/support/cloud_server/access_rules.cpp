/*
 * The security-rules JSON document is parsed into a tree of nodes, one per key level, each holding
 * optional ".read" and ".write" expressions parsed once at load time, plus ".indexOn" names. Parse
 * errors throw std::runtime_error through refuse, so an unsupported rule stops the loopback cloud
 * from being built. At check time, anyLevel walks the nodes from the root along the requested
 * path, binding each "$" wildcard to the key it matches. Each rule is evaluated against a Scope
 * that holds the auth, the trees before and after a write, the node's path and the bound
 * wildcards. A rule that is missing, evaluates to a non-boolean, or throws RuleFailure counts as
 * false; the first level whose rule holds grants access.
 */
#include "access_rules.h"

#include "loopback_tree.h"
#include "mireld/errors.h"
#include "mireld/json_reader.h"

#include <QFile>
#include <QHash>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace cloudtest {

using mireld::Value;
using mireld::ValueMap;

namespace {

// Only for load-time errors; evaluation errors use RuleFailure, which the callers catch and treat
// as false.
[[noreturn]] void refuse(const QString& why) {
    throw std::runtime_error(("cloud rules: " + why).toStdString());
}

// A value met while evaluating a rule.
struct RuleValue {
    // Null is the default, and ofStored also yields Null for a stored null or a list, so such
    // values compare equal to the null literal.
    enum class Kind { Null, Bool, Number, Text, Snapshot, Object } kind = Kind::Null;
    bool flag = false;
    double number = 0;
    QString text;
    Value tree;          // Snapshot: the whole tree it reads; Object: the object
    QStringList path;    // Snapshot: where it stands

    static RuleValue of(bool b) { RuleValue v; v.kind = Kind::Bool; v.flag = b; return v; }
    static RuleValue ofText(QString t) { RuleValue v; v.kind = Kind::Text; v.text = std::move(t); return v; }
    // A snapshot is a place, not a value: the tree plus a path, which child and parent move and
    // exists, val and hasChild read.
    static RuleValue snapshot(Value tree, QStringList path) {
        RuleValue v;
        v.kind = Kind::Snapshot;
        v.tree = std::move(tree);
        v.path = std::move(path);
        return v;
    }
    // A stored or object value as the rules see it.
    static RuleValue ofStored(const Value& s) {
        // Maps become Object so that member access (auth.uid, auth.token.email) works on them;
        // text, bool and numbers map to their own kinds, and ints are widened to double so that 1
        // and 1.0 compare equal.
        RuleValue v;
        if (s.isMap()) { v.kind = Kind::Object; v.tree = s; }
        else if (s.isText()) return ofText(s.asText());
        else if (s.isBool()) return of(s.asBool());
        else if (s.isInt() || s.isDouble()) { v.kind = Kind::Number; v.number = s.asDouble(); }
        return v;
    }
};

// A rule that cannot be evaluated; the rule then counts as false.
struct RuleFailure {};

// A node of the parsed expression; Member and Call keep their target as parts[0], Not has one
// operand, and the binary operators have two.
struct Expr {
    enum class Op { Literal, Name, Member, Call, Not, And, Or, Equal, NotEqual } op = Op::Literal;
    RuleValue literal;
    QString name;  // Name, Member, Call: the identifier or method
    std::vector<std::shared_ptr<Expr>> parts;  // Member/Call: target then arguments; operators: operands
};
using ExprPtr = std::shared_ptr<Expr>;

// A recursive-descent parser with one token of lookahead in _token. Precedence from loosest to
// tightest is ||, &&, equality, then ! and the .member/.call chains, then literals, names and
// parentheses.
class Parser {
  public:
    // Reading the first token here lets every rule assume _token is the next unread token, empty
    // at the end of the text.
    explicit Parser(const QString& text) : _text(text) { _next(); }

    ExprPtr parseAll() {
        ExprPtr e = _or();
        // The whole text must be used; for example, "a == b == c" stops after "a == b" and is
        // refused here, because equality does not chain.
        if (!_token.isEmpty()) refuse("unexpected \"" + _token + "\" in " + _text);
        return e;
    }

  private:
    ExprPtr _node(Expr::Op op, std::vector<ExprPtr> parts = {}, QString name = {}) {
        auto e = std::make_shared<Expr>();
        e->op = op;
        e->parts = std::move(parts);
        e->name = std::move(name);
        return e;
    }
    ExprPtr _or() {
        ExprPtr left = _and();
        while (_take("||")) left = _node(Expr::Op::Or, {left, _and()});
        return left;
    }
    ExprPtr _and() {
        ExprPtr left = _equality();
        while (_take("&&")) left = _node(Expr::Op::And, {left, _equality()});
        return left;
    }
    ExprPtr _equality() {
        ExprPtr left = _unary();
        // The tokenizer matches "===" before "==", so each spelling arrives as its own token, and
        // both build the same Equal node.
        if (_take("==") || _take("===")) return _node(Expr::Op::Equal, {left, _unary()});
        if (_take("!=") || _take("!==")) return _node(Expr::Op::NotEqual, {left, _unary()});
        return left;
    }
    ExprPtr _unary() {
        // "!" takes a whole unary expression, so "!data.exists()" negates the call result, not the
        // name data.
        if (_take("!")) return _node(Expr::Op::Not, {_unary()});
        ExprPtr e = _primary();
        // A chain such as root.child('x').val() is built left to right: each ".name" becomes a
        // Member node, or a Call node when "(" follows.
        while (_take(".")) {
            const QString name = _identifier();
            if (_take("(")) {
                std::vector<ExprPtr> parts{e};
                if (!_take(")")) {
                    // Each argument is a full expression, so nested calls and comparisons may
                    // appear inside the parentheses.
                    do parts.push_back(_or());
                    while (_take(","));
                    _expect(")");
                }
                e = _node(Expr::Op::Call, std::move(parts), name);
            } else {
                e = _node(Expr::Op::Member, {e}, name);
            }
        }
        return e;
    }
    ExprPtr _primary() {
        if (_take("(")) {
            ExprPtr e = _or();
            _expect(")");
            return e;
        }
        if (_token.startsWith(u'\'') || _token.startsWith(u'"')) {
            auto e = _node(Expr::Op::Literal);
            // The quotes are stripped; there are no escapes, because the tokenizer ends the text
            // at the next matching quote.
            e->literal = RuleValue::ofText(_token.mid(1, _token.size() - 2));
            _next();
            return e;
        }
        const QString name = _identifier();
        auto e = _node(Expr::Op::Literal);
        // A null literal keeps the default RuleValue, of kind Null.
        if (name == u"null") return e;
        if (name == u"true" || name == u"false") {
            e->literal = RuleValue::of(name == u"true");
            return e;
        }
        // Any other identifier is resolved only at evaluation, so an unknown name passes parsing
        // and fails as false at check time.
        return _node(Expr::Op::Name, {}, name);
    }
    QString _identifier() {
        const QString name = _token;
        // Names must start with a letter, "$" or "_"; digits are refused, so rules cannot contain
        // number literals.
        if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'$' || name[0] == u'_'))
            refuse("a name expected at \"" + name + "\" in " + _text);
        _next();
        return name;
    }
    bool _take(const char* symbol) {
        if (_token != QLatin1String(symbol)) return false;
        _next();
        return true;
    }
    void _expect(const char* symbol) {
        if (!_take(symbol)) refuse(QStringLiteral("\"%1\" expected in %2").arg(QLatin1String(symbol), _text));
    }
    // Skips whitespace, then reads one token of three sorts: a word of letters, digits, "$" or
    // "_"; a quoted text up to the same quote; or an operator or punctuation mark.
    void _next() {
        while (_at < _text.size() && _text[_at].isSpace()) ++_at;
        const qsizetype start = _at;
        if (_at == _text.size()) {
            _token.clear();
            return;
        }
        const QChar c = _text[_at];
        const auto word = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'$' || ch == u'_'; };
        if (word(c)) {
            while (_at < _text.size() && word(_text[_at])) ++_at;
        } else if (c == u'\'' || c == u'"') {
            // The text ends at the next quote of the same kind; for example, "'it\'s'" ends after
            // "it\", and the rest then fails to parse.
            const qsizetype end = _text.indexOf(c, _at + 1);
            if (end < 0) refuse("an unclosed text in " + _text);
            _at = end + 1;
        } else {
            // Longer operators are tried first, so "===" is not read as "==" followed by a stray
            // "=".
            for (const char* symbol : {"===", "!==", "==", "!=", "&&", "||"}) {
                if (_text.mid(_at).startsWith(QLatin1String(symbol))) {
                    _at += qsizetype(std::strlen(symbol));
                    _token = _text.mid(start, _at - start);
                    return;
                }
            }
            // Any other character, such as "<" or "+", is refused when the rules file is loaded.
            if (!QStringLiteral("!().,").contains(c)) refuse(QStringLiteral("\"%1\" in %2").arg(c).arg(_text));
            ++_at;
        }
        _token = _text.mid(start, _at - start);
    }

    QString _text;
    qsizetype _at = 0;
    QString _token;
};

// What one evaluation sees.
struct Scope {
    // Every member is a reference that is valid only during one evaluation.
    const RuleAuth& auth;
    const Value& before;
    const Value& after;
    const QStringList& at;  // the rule's own path
    const QHash<QString, QString>& wildcards;
};

RuleValue evaluate(const Expr& e, const Scope& s);

// A condition must evaluate to a boolean; a text or a number used as a condition throws
// RuleFailure, so the rule counts as false.
bool truth(const Expr& e, const Scope& s) {
    const RuleValue v = evaluate(e, s);
    if (v.kind != RuleValue::Kind::Bool) throw RuleFailure{};
    return v.flag;
}

// Values of different kinds are never equal, so the number 1 and the text "1" differ; comparing
// snapshots or objects throws RuleFailure.
bool same(const RuleValue& a, const RuleValue& b) {
    using K = RuleValue::Kind;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case K::Null: return true;
    case K::Bool: return a.flag == b.flag;
    case K::Number: return a.number == b.number;
    case K::Text: return a.text == b.text;
    default: throw RuleFailure{};
    }
}

// Every method needs a snapshot as its target; calling one on an object or on text fails the rule.
RuleValue call(const Expr& e, const Scope& s) {
    const RuleValue target = evaluate(*e.parts[0], s);
    if (target.kind != RuleValue::Kind::Snapshot) throw RuleFailure{};
    const auto textArgument = [&]() {
        if (e.parts.size() != 2) throw RuleFailure{};
        const RuleValue a = evaluate(*e.parts[1], s);
        if (a.kind != RuleValue::Kind::Text) throw RuleFailure{};
        // Empty segments are dropped, so child('a//b/') moves down two levels, and child('') stays
        // where it is.
        return a.text.split(u'/', Qt::SkipEmptyParts);
    };
    // The node is looked up before the method is chosen, because hasChild, exists and val all read
    // it.
    const Value node = nodeAt(target.tree, target.path);
    // child only moves the path and never checks that the place exists; exists() or val() on it
    // then reads null.
    if (e.name == u"child") return RuleValue::snapshot(target.tree, target.path + textArgument());
    if (e.name == u"hasChild") return RuleValue::of(!nodeAt(node, textArgument()).isNull());
    // The remaining methods take no argument.
    if (e.parts.size() != 1) throw RuleFailure{};
    if (e.name == u"parent") {
        // parent at the root fails, so root.parent() makes the rule false.
        if (target.path.isEmpty()) throw RuleFailure{};
        return RuleValue::snapshot(target.tree, target.path.mid(0, target.path.size() - 1));
    }
    if (e.name == u"exists") return RuleValue::of(!node.isNull());
    if (e.name == u"val") return RuleValue::ofStored(node);
    throw RuleFailure{};
}

RuleValue evaluate(const Expr& e, const Scope& s) {
    switch (e.op) {
    case Expr::Op::Literal: return e.literal;
    case Expr::Op::Name:
        // A "$" name is bound only by a wildcard at or above the rule's own node; one bound
        // elsewhere fails the rule.
        if (e.name.startsWith(u'$')) {
            if (!s.wildcards.contains(e.name)) throw RuleFailure{};
            return RuleValue::ofText(s.wildcards.value(e.name));
        }
        if (e.name == u"auth") {
            // With no signed-in user, auth is Null: "auth != null" is then false, and "auth.uid"
            // throws because member access needs an object.
            if (s.auth.uid.isEmpty()) return {};
            return RuleValue::ofStored(Value(ValueMap{
                {QStringLiteral("uid"), s.auth.uid},
                {QStringLiteral("token"), Value(ValueMap{{QStringLiteral("email"), s.auth.email}})}}));
        }
        // root and data read the tree as it stands before the write, and newData reads the tree
        // after it; for reads, both are the same tree.
        if (e.name == u"root") return RuleValue::snapshot(s.before, {});
        if (e.name == u"data") return RuleValue::snapshot(s.before, s.at);
        if (e.name == u"newData") return RuleValue::snapshot(s.after, s.at);
        throw RuleFailure{};
    case Expr::Op::Member: {
        const RuleValue target = evaluate(*e.parts[0], s);
        if (target.kind != RuleValue::Kind::Object) throw RuleFailure{};
        // Member access reads one key of the object, converted by ofStored.
        return RuleValue::ofStored(target.tree.asMap().value(e.name));
    }
    case Expr::Op::Call: return call(e, s);
    case Expr::Op::Not: return RuleValue::of(!truth(*e.parts[0], s));
    // C++ && and || short-circuit, so the right side is not evaluated when the left side decides;
    // a right side that would fail then does no harm.
    case Expr::Op::And: return RuleValue::of(truth(*e.parts[0], s) && truth(*e.parts[1], s));
    case Expr::Op::Or: return RuleValue::of(truth(*e.parts[0], s) || truth(*e.parts[1], s));
    case Expr::Op::Equal: return RuleValue::of(same(evaluate(*e.parts[0], s), evaluate(*e.parts[1], s)));
    case Expr::Op::NotEqual: return RuleValue::of(!same(evaluate(*e.parts[0], s), evaluate(*e.parts[1], s)));
    }
    throw RuleFailure{};
}

}  // namespace

// One level of the rules: its own rules, the fixed child keys, and at most one wildcard child.
struct AccessRules::Node {
    ExprPtr read;
    ExprPtr write;
    QStringList indexOn;
    std::map<QString, std::unique_ptr<Node>> fixed;
    QString wildcard;  // "$name", empty when none
    std::unique_ptr<Node> wild;

    // Builds the subtree recursively from its JSON object. Unknown "." keys, non-text expressions,
    // and a second wildcard are all refused here.
    explicit Node(const Value& rules) {
        if (!rules.isMap()) refuse(QStringLiteral("a rule node must be an object"));
        for (const auto& e : rules.asMap()) {
            if (e.key == u".read" || e.key == u".write") {
                if (!e.value.isText()) refuse(e.key + " must be an expression");
                (e.key == u".read" ? read : write) = Parser(e.value.asText()).parseAll();
            } else if (e.key == u".indexOn") {
                // ".indexOn" may be a single name or a list of names, and both are stored as a
                // list.
                if (e.value.isText()) indexOn.append(e.value.asText());
                else if (e.value.isList())
                    for (const Value& v : e.value.asList()) indexOn.append(v.asText());
                else refuse(QStringLiteral(".indexOn must be a name or a list of names"));
            } else if (e.key.startsWith(u'.')) {
                // Any other rule key, such as ".validate", stops loading, so no rule is silently
                // left unenforced.
                refuse(e.key + " is not understood by the loopback cloud");
            } else if (e.key.startsWith(u'$')) {
                // Only one "$" key is allowed per level, because the walk cannot choose between
                // two.
                if (wild) refuse(QStringLiteral("two wildcards at one level"));
                wildcard = e.key;
                wild = std::make_unique<Node>(e.value);
            } else {
                // Fixed keys are kept in a std::map and looked up by exact text.
                fixed.emplace(e.key, std::make_unique<Node>(e.value));
            }
        }
    }
};

namespace {

// The rule nodes from the root down the path (as far as rules go), each with its path and the
// wildcards bound above and at it.
struct Level {
    // A level is a rule node plus its path from the root and the wildcards bound on the way down;
    // anyLevel copies and extends it at each step.
    const AccessRules::Node* node = nullptr;
    QStringList at;
    QHash<QString, QString> wildcards;
};

}  // namespace

// Both an unreadable file and invalid JSON become std::runtime_error naming the path, the same
// error type as unsupported rule contents.
AccessRules AccessRules::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) refuse("cannot read " + path);
    try {
        return AccessRules(mireld::JsonReader().read(file.readAll()));
    } catch (const mireld::MireldError& e) {
        // refuse is [[noreturn]], so control never reaches the end of the function without a
        // value.
        refuse(path + " is not JSON: " + QString::fromUtf8(e.what()));
    }
}

// The document must be an object with a "rules" key, whose value becomes the root node.
AccessRules::AccessRules(const Value& rulesDocument) {
    if (!rulesDocument.isMap() || !rulesDocument.asMap().contains(u"rules")) refuse(QStringLiteral("no \"rules\""));
    _root = std::make_unique<Node>(rulesDocument["rules"]);
}

AccessRules::~AccessRules() = default;
AccessRules::AccessRules(AccessRules&&) noexcept = default;
AccessRules& AccessRules::operator=(AccessRules&&) noexcept = default;

// Visits the root first, then each node along the path, and returns true at the first level for
// which visit does. For example, shops/S1/meta against rules shops/$shop/meta visits the root,
// shops, $shop with $shop = "S1", then meta. The walk returns false once it reaches the end of the
// path or a key the rules do not cover.
template <typename Visit>
static bool anyLevel(const AccessRules::Node* root, const QStringList& path, Visit visit) {
    Level level{root, {}, {}};
    for (qsizetype i = 0;; ++i) {
        if (visit(level)) return true;
        // The node at the full path is visited before this check, so the deepest level still gets
        // its turn.
        if (i == path.size()) return false;
        const QString& key = path[i];
        const auto* node = level.node;
        // A fixed key wins over the wildcard at the same level, so for that key the wildcard's
        // rules are not reached.
        const auto fixed = node->fixed.find(key);
        level.at.append(key);
        if (fixed != node->fixed.end()) {
            level.node = fixed->second.get();
        } else if (node->wild) {
            // The binding is kept in level.wildcards, so rules at deeper levels can still use it.
            level.wildcards.insert(node->wildcard, key);
            level.node = node->wild.get();
        } else {
            return false;
        }
    }
}

// A node without the rule grants nothing at that level, so the walk continues downward.
static bool holds(const ExprPtr& rule, const Scope& scope) {
    if (!rule) return false;
    try {
        return truth(*rule, scope);
    } catch (const RuleFailure&) {
        return false;
    }
}

// For a read, before and after are the same tree.
bool AccessRules::canRead(const RuleAuth& auth, const Value& tree, const QStringList& path) const {
    return anyLevel(_root.get(), path, [&](const Level& l) {
        return holds(l.node->read, Scope{auth, tree, tree, l.at, l.wildcards});
    });
}

// Every written path needs its own grant; a merge is refused if any one key is refused, and an
// empty list of writes is allowed.
bool AccessRules::canWrite(const RuleAuth& auth, const Value& before, const Value& after,
                           const QList<QStringList>& writes) const {
    for (const QStringList& path : writes) {
        const bool allowed = anyLevel(_root.get(), path, [&](const Level& l) {
            return holds(l.node->write, Scope{auth, before, after, l.at, l.wildcards});
        });
        if (!allowed) return false;
    }
    return true;
}

// Follows the same route as anyLevel but binds no wildcard values, and only the node at the exact
// path counts; an ".indexOn" above it does not.
bool AccessRules::indexed(const QStringList& path, const QString& child) const {
    const Node* node = _root.get();
    for (const QString& key : path) {
        const auto fixed = node->fixed.find(key);
        if (fixed != node->fixed.end()) node = fixed->second.get();
        else if (node->wild) node = node->wild.get();
        else return false;
    }
    // A path that leaves the rules has no index, so queries ordered by a child there are refused.
    return node->indexOn.contains(child);
}

}  // namespace cloudtest
