/*
 * Parses a mail message with Python's email package, so that tests can inspect it through a parser
 * independent of the program. LireMessageMime undoes the transport's dot doubling, writes the
 * script and the message to a temporary folder, runs python3 and turns its JSON output into a
 * QJsonObject. It needs python3 on the path, which LecteurMimeDisponible lets a caller find out
 * first.
 */
#include "users/testsupport/LecteurMime.h"

#include <unistd.h>

#include <QJsonDocument>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace LecteurMime_detail {
// Walks the parts depth first, noting each as depth and type, for example "0 multipart/related"
// then "1 text/html". HTML parts are joined, and leaf parts that are not text go to images,
// whatever their type. date_local drops the offset and reads the same clock time in the local
// zone.
const char* const kScript = R"PY(
import base64, datetime, email, email.policy, json, sys
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=email.policy.default)
r = {'subject': str(m['subject']), 'message_id': str(m['message-id'] or '')}
for k in ('from', 'to'):
    h = m[k]
    r[k] = h.addresses[0].display_name if h is not None and h.addresses else ''
    if k == 'from':
        r['addr_from'] = h.addresses[0].addr_spec if h is not None and h.addresses else ''
d = m['date']
r['date'] = d.datetime.isoformat() if d is not None and d.datetime else ''
r['date_local'] = d.datetime.replace(tzinfo=None).astimezone().isoformat() if r['date'] else ''
tree, images, defects, html = [], [], 0, ''
def walk(p, depth):
    global defects, html
    defects += len(p.defects)
    tree.append('%d %s' % (depth, p.get_content_type()))
    if p.is_multipart():
        for s in p.iter_parts():
            walk(s, depth + 1)
    elif p.get_content_type() == 'text/html':
        html += p.get_content()
    elif p.get_content_maintype() != 'text':
        images.append({'cid': str(p['content-id'] or '').strip().strip('<>'), 'type': p.get_content_type(),
                       'disposition': p.get_content_disposition() or '',
                       'base64': base64.b64encode(p.get_payload(decode=True)).decode()})
walk(m, 0)
r.update(tree=tree, images=images, defects=defects, html=html)
sys.stdout.write(json.dumps(r))
)PY";

std::string Lire(const std::filesystem::path& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace LecteurMime_detail

bool LecteurMimeDisponible() { return std::system("python3 -c 'import email.policy' > /dev/null 2>&1") == 0; }

bool LireMessageMime(const std::string& aMessage, QJsonObject& aResultat, std::string& aErreur) {
  namespace fs = std::filesystem;
  using namespace LecteurMime_detail;
  // The process number keeps test programs running at the same time apart.
  const fs::path d = fs::temp_directory_path() / ("vestral-mime-" + std::to_string(::getpid()));
  fs::create_directories(d);
  // The transport's doubled leading dots undone, as a receiving server does.
  std::string lMessage = aMessage;
  // The first line has no line break before it, so the search below would miss it.
  if (lMessage.rfind("..", 0) == 0) lMessage.erase(0, 1);
  // "\r\n..a" becomes "\r\n.a"; stepping 3 passes the line break and the dot that is kept.
  for (size_t p = 0; (p = lMessage.find("\r\n..", p)) != std::string::npos; p += 3) lMessage.erase(p + 2, 1);
  std::ofstream(d / "script.py", std::ios::binary) << kScript;
  std::ofstream(d / "message.eml", std::ios::binary) << lMessage;
  const std::string lCommande = "python3 '" + (d / "script.py").string() + "' '" + (d / "message.eml").string() +
                                "' > '" + (d / "sortie.json").string() + "' 2> '" + (d / "erreurs.txt").string() + "'";
  const int r = std::system(lCommande.c_str());
  const std::string lSortie = Lire(d / "sortie.json"), lErreurs = Lire(d / "erreurs.txt");
  // Both outputs are already in memory, and removing the folder before the checks covers the
  // failure returns too.
  fs::remove_all(d);
  if (r != 0) {
    aErreur = "the MIME parser failed: " + lErreurs;
    return false;
  }
  const QJsonDocument j = QJsonDocument::fromJson(QByteArray::fromStdString(lSortie));
  if (!j.isObject()) {
    aErreur = "the MIME parser gave no result: " + lSortie;
    return false;
  }
  aResultat = j.object();
  return true;
}
