// The settings dialog's texts in each language it speaks. A question reads
// "<before><domain><after>"; the cross-domain one puts the provider's domain
// between `readMiddle` and `readAfter`.
#pragma once

namespace vxm::tools {

// Holds one row of texts per language, as fragments that the dialog script joins with domains,
// numbers and names at run time. The rows are filled by position and the fields share one type, so
// a field inserted or moved here shifts texts without a compile error; keep this order and that of
// the rows the same. The script builder assigns row 0 unconditionally and compares the language
// codes of the later rows only, which is why the default language must stay first. Spaces between
// a fragment and the inserted value belong to the fragment, since the joining adds none.
struct DialogTexts {
  // Compared for exact equality, so Chinese needs its region: "zh-CN" and "zh-TW" are separate
  // rows.
  const char* language;  // as System.capabilities.language gives it
  // The left answer button of the storage, camera and cross-domain questions, and the first check
  // box of the privacy panel.
  const char* allow;
  // The right answer button of the same questions, and the second check box of the privacy panel.
  const char* deny;
  // Takes the place of `allow` on the left button while the settings panels are shown.
  const char* close;
  // Heads both the storage question and the storage panel, so it must make sense as a title
  // without a domain.
  const char* storageTitle;
  // Heads the camera and microphone question as well as the privacy panel, and labels the first
  // tab, so a long word has to fit there too.
  const char* privacyTitle;
  // The title of the cross-domain question.
  const char* securityTitle;
  // Opens with a space in most rows; the Korean one has none, because its particle is attached
  // directly to the domain.
  const char* storeAfter;  // after the domain: asks to store
  // Ends with its own space: with a request of 50 the line reads "Requested: up to 50 KB".
  const char* requested;   // before the kilobytes asked for
  // Shared by the storage question and the storage panel, where it starts a new line: "Currently
  // Used: 12 KB".
  const char* used;        // before the kilobytes in use
  // Carries the space before the unit, and also labels the slider's 10 and 100 levels, so it must
  // be right after any number.
  const char* kilobytes;   // after a number of kilobytes
  // Follows the domain in the camera and microphone question and is repeated as the text of the
  // privacy panel.
  const char* captureAfter;
  // Stands between two domains, first the one that asks and then the provider's. Word order
  // differs by language, so the verb may be here or in `readAfter`.
  const char* readMiddle;
  // Completes the sentence about the provider's domain and then puts the question. In German it
  // begins with " zu lesen", the verb that the middle part leaves open.
  const char* readAfter;
  // Empty in the Japanese, Korean and Chinese rows, whose sentence begins with the domain;
  // `storedAfter` then carries the whole wording.
  const char* storedBefore;  // the panel: information stored by the domain
  // Just a full stop in languages that name the domain last, such as English and French.
  const char* storedAfter;
  // Chosen when the limit is -2, in place of `limit`, the number and `kilobytes`.
  const char* unlimited;  // the whole limit label without a limit
  // Used for limits of 0 and more, 0 reading "Limit: 0 KB". The last field that every row gives:
  // the rows after the English one stop here.
  const char* limit;      // before the limit in kilobytes
  // The product download: "<domain><installMiddle><name><installAfter>".
  // A language without them keeps the English ones (set first).
  const char* downloadTitle = nullptr;
  // The left button of the download question, where it replaces `allow`.
  const char* install = nullptr;
  // The right button of the download question, where it replaces `deny`; escape gives the same
  // answer.
  const char* cancel = nullptr;
  // Joins the domain to the product's name, so it needs a space at both ends.
  const char* installMiddle = nullptr;
  // Follows the product's name directly, hence its leading space, and ends the message.
  const char* installAfter = nullptr;
};

// English first: it stands for every language not in the list.
inline constexpr DialogTexts kDialogTexts[] = {
    {"en", "Allow", "Deny", "Close", "Local Storage", "Privacy", "Security",
     " is requesting permission to store information on your computer.", "Requested: up to ", "Currently Used: ",
     " KB", " is requesting access to your camera and microphone. If you click Allow, you may be recorded.",
     " is attempting to read from ", ". This is a potentially insecure operation. Do you want to allow it?",
     "Information stored on your computer by ", ".", "Limit: unlimited", "Limit: ", "Download", "Install", "Cancel",
     " offers to install ", " on your computer. It is checked before it is installed."},
    {"fr", "Autoriser", "Refuser", "Fermer", "Stockage local", "Confidentialit\u00e9", "S\u00e9curit\u00e9",
     " souhaite stocker des informations sur votre ordinateur.", "Demand\u00e9 : jusqu'\u00e0 ",
     "Utilis\u00e9 actuellement : ", " Ko",
     " demande l'acc\u00e8s \u00e0 votre cam\u00e9ra et \u00e0 votre micro. Si vous cliquez sur Autoriser, vous "
     "pourrez \u00eatre enregistr\u00e9.",
     " tente de lire des donn\u00e9es de ", ". Cette op\u00e9ration peut \u00eatre dangereuse. Voulez-vous "
     "l'autoriser ?",
     "Informations stock\u00e9es sur votre ordinateur par ", ".", "Limite : illimit\u00e9e", "Limite : "},
    {"de", "Zulassen", "Verweigern", "Schlie\u00dfen", "Lokaler Speicher", "Datenschutz", "Sicherheit",
     " m\u00f6chte Informationen auf Ihrem Computer speichern.", "Angefordert: bis zu ",
     "Derzeit belegt: ", " KB",
     " bittet um Zugriff auf Ihre Kamera und Ihr Mikrofon. Wenn Sie auf Zulassen klicken, k\u00f6nnen Sie "
     "aufgezeichnet werden.",
     " versucht, Daten von ", " zu lesen. Dieser Vorgang ist m\u00f6glicherweise unsicher. M\u00f6chten Sie ihn "
     "zulassen?",
     "Von ", " auf Ihrem Computer gespeicherte Informationen.", "Limit: unbegrenzt", "Limit: "},
    {"it", "Consenti", "Nega", "Chiudi", "Archiviazione locale", "Privacy", "Sicurezza",
     " chiede l'autorizzazione a memorizzare informazioni sul computer.", "Richiesti: fino a ",
     "Attualmente in uso: ", " KB",
     " chiede l'accesso alla videocamera e al microfono. Se fai clic su Consenti, potresti essere registrato.",
     " sta tentando di leggere dati da ", ". Questa operazione potrebbe non essere sicura. Vuoi consentirla?",
     "Informazioni memorizzate sul computer da ", ".", "Limite: illimitato", "Limite: "},
    {"es", "Permitir", "Denegar", "Cerrar", "Almacenamiento local", "Privacidad", "Seguridad",
     " solicita permiso para almacenar informaci\u00f3n en su equipo.", "Solicitado: hasta ", "En uso: ", " KB",
     " solicita acceso a su c\u00e1mara y micr\u00f3fono. Si hace clic en Permitir, es posible que se le grabe.",
     " intenta leer datos de ", ". Esta operaci\u00f3n puede no ser segura. \u00bfDesea permitirla?",
     "Informaci\u00f3n almacenada en su equipo por ", ".", "L\u00edmite: ilimitado", "L\u00edmite: "},
    {"ja", "\u8a31\u53ef", "\u62d2\u5426", "\u9589\u3058\u308b", "\u30ed\u30fc\u30ab\u30eb\u8a18\u61b6\u9818\u57df",
     "\u30d7\u30e9\u30a4\u30d0\u30b7\u30fc", "\u30bb\u30ad\u30e5\u30ea\u30c6\u30a3",
     " \u304c\u60c5\u5831\u306e\u4fdd\u5b58\u3092\u6c42\u3081\u3066\u3044\u307e\u3059\u3002",
     "\u8981\u6c42: \u6700\u5927 ", "\u73fe\u5728\u306e\u4f7f\u7528\u91cf: ", " KB",
     " \u304c\u3001\u30ab\u30e1\u30e9\u3068\u30de\u30a4\u30af\u3078\u306e\u30a2\u30af\u30bb\u30b9\u3092\u6c42\u3081"
     "\u3066\u3044\u307e\u3059\u3002\u300c\u8a31\u53ef\u300d\u3092\u30af\u30ea\u30c3\u30af\u3059\u308b\u3068\u3001"
     "\u9332\u753b\u307e\u305f\u306f\u9332\u97f3\u3055\u308c\u308b\u5834\u5408\u304c\u3042\u308a\u307e\u3059\u3002",
     " \u304c ",
     " \u304b\u3089\u30c7\u30fc\u30bf\u3092\u8aad\u307f\u53d6\u308d\u3046\u3068\u3057\u3066\u3044\u307e\u3059\u3002"
     "\u5b89\u5168\u3067\u306a\u3044\u53ef\u80fd\u6027\u306e\u3042\u308b\u64cd\u4f5c\u3067\u3059\u3002\u8a31\u53ef"
     "\u3057\u307e\u3059\u304b?",
     "", " \u304c\u3053\u306e\u30b3\u30f3\u30d4\u30e5\u30fc\u30bf\u30fc\u306b\u4fdd\u5b58\u3057\u305f\u60c5\u5831"
     "\u3002",
     "\u4e0a\u9650: \u7121\u5236\u9650", "\u4e0a\u9650: "},
    {"ko", "\ud5c8\uc6a9", "\uac70\ubd80", "\ub2eb\uae30", "\ub85c\uceec \uc800\uc7a5\uc18c", "\uac1c\uc778 \uc815\ubcf4",
     "\ubcf4\uc548",
     "\uc5d0\uc11c \ucef4\ud4e8\ud130\uc5d0 \uc815\ubcf4\ub97c \uc800\uc7a5\ud560 \uc218 \uc788\ub294 \uad8c\ud55c"
     "\uc744 \uc694\uccad\ud569\ub2c8\ub2e4.",
     "\uc694\uccad: \ucd5c\ub300 ", "\ud604\uc7ac \uc0ac\uc6a9\ub7c9: ", " KB",
     "\uc5d0\uc11c \uce74\uba54\ub77c\uc640 \ub9c8\uc774\ud06c\uc5d0 \ub300\ud55c \uc561\uc138\uc2a4\ub97c \uc694"
     "\uccad\ud569\ub2c8\ub2e4. \ud5c8\uc6a9\uc744 \ud074\ub9ad\ud558\uba74 \ub179\ud654\ub420 \uc218 \uc788\uc2b5"
     "\ub2c8\ub2e4.",
     "\uc5d0\uc11c ",
     "\uc758 \ub370\uc774\ud130\ub97c \uc77d\uc73c\ub824\uace0 \ud569\ub2c8\ub2e4. \uc548\uc804\ud558\uc9c0 \uc54a"
     "\uc744 \uc218 \uc788\ub294 \uc791\uc5c5\uc785\ub2c8\ub2e4. \ud5c8\uc6a9\ud558\uc2dc\uaca0\uc2b5\ub2c8\uae4c?",
     "", "\uc5d0\uc11c \ucef4\ud4e8\ud130\uc5d0 \uc800\uc7a5\ud55c \uc815\ubcf4\uc785\ub2c8\ub2e4.",
     "\ud55c\ub3c4: \ubb34\uc81c\ud55c", "\ud55c\ub3c4: "},
    {"zh-CN", "\u5141\u8bb8", "\u62d2\u7edd", "\u5173\u95ed", "\u672c\u5730\u5b58\u50a8", "\u9690\u79c1", "\u5b89\u5168",
     " \u8bf7\u6c42\u5141\u8bb8\u5728\u60a8\u7684\u8ba1\u7b97\u673a\u4e0a\u5b58\u50a8\u4fe1\u606f\u3002",
     "\u8bf7\u6c42: \u6700\u591a ", "\u5f53\u524d\u4f7f\u7528: ", " KB",
     " \u8bf7\u6c42\u8bbf\u95ee\u60a8\u7684\u6444\u50cf\u5934\u548c\u9ea6\u514b\u98ce\u3002\u5982\u679c\u5355\u51fb"
     "\u201c\u5141\u8bb8\u201d\uff0c\u60a8\u53ef\u80fd\u4f1a\u88ab\u5f55\u5236\u3002",
     " \u6b63\u5728\u5c1d\u8bd5\u8bfb\u53d6 ",
     " \u7684\u6570\u636e\u3002\u8fd9\u53ef\u80fd\u662f\u4e0d\u5b89\u5168\u7684\u64cd\u4f5c\u3002\u662f\u5426\u5141"
     "\u8bb8\uff1f",
     "", " \u5728\u60a8\u7684\u8ba1\u7b97\u673a\u4e0a\u5b58\u50a8\u7684\u4fe1\u606f\u3002",
     "\u9650\u5236: \u65e0\u9650\u5236", "\u9650\u5236: "},
    {"zh-TW", "\u5141\u8a31", "\u62d2\u7d55", "\u95dc\u9589", "\u672c\u6a5f\u5132\u5b58\u7a7a\u9593", "\u96b1\u79c1",
     "\u5b89\u5168\u6027",
     " \u8981\u6c42\u5141\u8a31\u5728\u60a8\u7684\u96fb\u8166\u4e0a\u5132\u5b58\u8cc7\u8a0a\u3002",
     "\u8981\u6c42: \u6700\u591a ", "\u76ee\u524d\u4f7f\u7528: ", " KB",
     " \u8981\u6c42\u5b58\u53d6\u60a8\u7684\u651d\u5f71\u6a5f\u548c\u9ea5\u514b\u98a8\u3002\u5982\u679c\u6309\u4e00"
     "\u4e0b\u300c\u5141\u8a31\u300d\uff0c\u60a8\u53ef\u80fd\u6703\u88ab\u9304\u5f71\u3002",
     " \u6b63\u5728\u5617\u8a66\u8b80\u53d6 ",
     " \u7684\u8cc7\u6599\u3002\u9019\u53ef\u80fd\u662f\u4e0d\u5b89\u5168\u7684\u64cd\u4f5c\u3002\u662f\u5426\u5141"
     "\u8a31\uff1f",
     "", " \u5728\u60a8\u7684\u96fb\u8166\u4e0a\u5132\u5b58\u7684\u8cc7\u8a0a\u3002",
     "\u9650\u5236: \u7121\u9650\u5236", "\u9650\u5236: "},
};

}  // namespace vxm::tools
