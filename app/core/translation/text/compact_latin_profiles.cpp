#include "app/core/translation/text/compact_latin_profiles.h"

#include <QStringList>

#include <array>

#include "app/core/translation/text/latin_folds.h"

namespace app {

namespace {

struct ProfileText {
  const char* code;
  const char8_t* functionWords;
  const char8_t* contentWords;
  const char8_t* strongSuffixes;
  const char8_t* weakSuffixes;
  const char8_t* prefixes;
  const char8_t* strongCharacters;
  const char8_t* weakCharacters;
  const char8_t* ngrams;
  const char8_t* secondaryNgrams;
};

const std::array<ProfileText, 5> kProfiles{{
    {"en",
     u8"the and of to is that in for with you this are be at by not from have was were has will can if but they we he she there what which when your all one two more so how out up then than them these some into only over also such may use first most other many must because while about after before between both each few same very just should now here where why who being been does did done our their its his her him us during without within through against it whose yours ours theirs hers would could might shall until unless although though whether either neither nor help result results text image images language client clients no available network",
     u8"people time year years way day days thing things man men woman women life hand hands child children eye eyes work week weeks problem fact friend friends house water room money story month right study book job word words business issue side kind head far black white green light night morning today tomorrow yesterday home school office file files street city country number group team company market price value reason change start end name phone address user account system program software network server error report list item order form field label button search save open close send receive print upload download update install remove delete create edit view license privacy policy terms working waiting running using starting ending saving opening closing settings folder window windows screen keyboard mouse device battery power memory storage data backup restore upgrade warning success failed failure retry continue cancel confirm allow deny enable disable visible hidden selected copied pasted deleted saved opened closed loaded ready busy please check find left available show last screenshot fix soon select want automatically quit wait seconds target need needs read restart apply try later keep keeps happen happening press app new old good bad automatic returned recognition available",
     u8"ing ed ly ness ful ize ish tion",
     u8"",
     u8"un over",
     u8"",
     u8"",
     u8"th wh ck kn wr tch ough ight ould ea ee",
     u8"ph"},
    {"es",
     u8"el la los las un una unos unas y o es son está están que de del para por con sin como más pero también este esta estos estas eso esto aquí allí cuando donde quien cómo qué puede deben hacer decir tener haber muy todos todas otro otra nuestro nuestra vuestro vuestra no sí texto archivo carpeta ventana configuración guardar abrir cerrar seleccionar idioma traducir copiar pegar",
     u8"persona personas día semana mes año tiempo mundo país ciudad casa trabajo fichero mensaje pantalla botón servicio resultado problema respuesta nuevo nueva grande pequeño rápido lento primero último disponible correcto incorrecto usuario sistema aplicación",
     u8"ando iendo ción ciones mente ado ada o",
     u8"es as os ar er ir able ible",
     u8"",
     u8"ñ",
     u8"á é í ó ú",
     u8"ñ que qui ll rr",
     u8"ción"},
    {"fr",
     u8"le une est dans pour qui vous nous avec sur pas sont être avoir cette ces ses leur leurs mais comme tout toute toutes aussi bien très peut et par votre notre vos quel moins là mal peuvent faut lorsque doit fait faire dire savoir voir quand où dont alors donc si oui non rien entre sous vers chez sans après avant pendant depuis contre selon chaque quelque plusieurs aucun autre autres moi toi lui elle ils elles je tu il ce cet celui celle ceux aux du au ne était étaient sera seront serait avaient avait avons avez ont suis êtes sommes voici voilà mieux ainsi assez beaucoup trop peu ici ensuite enfin puis malgré auprès merci veuillez patienter cliquez ouvrez enregistrez enregistré modifier choisir souhaitez devrait pourrait aujourd",
     u8"homme femme enfant enfants jour semaine mois année heure temps monde pays ville maison école travail fichier dossier papier cahier lettre livre argent prix langue eau nourriture nom partie fin début problème réponse idée façon endroit groupe personne gens famille voiture avion mer ciel terre feu tête yeux cœur vie mort amour grand petit nouveau vieux bon mauvais facile difficile nécessaire vrai faux premier dernier prochain meilleur pire souvent parfois traduction bientôt paramètre paramètres succès réglage réglages affiché fermer dépend contexte changer cible données équipe écran détection partager publier signaler utilisateur rapidement travaillons travaille travaillent mise oeuvre jamais toujours tous réseau connexion aucune disponible caractères restantes contient contiennent afficher fenêtre suivant suivante enregistrer enregistrée réseaux",
     u8"ez ait aient iez ions rait raient rons rez erons eront ir ont é és ée ées oir oire eux euse ique isme iste able ible ément èrent ès",
     u8"er ir eur rice aire ais",
     u8"",
     u8"è ë ï ù û î œ æ ÿ ô",
     u8"à â ç",
     u8"eau eux qu ill gn oi ée ées éé",
     u8""},
    {"pt",
     u8"não uma para mais mas são você está também depois antes sobre sem até porque então ainda sempre nunca todos todas outro outra mesmo pode deve fazer dizer saber muito quando onde qual quem seu sua eles elas isso isto este esta esse essa pela pelo dos das nas ao à é há tem têm foi eram ser estar porém contudo portanto assim cada qualquer algum alguma nenhum tudo nada alguém ninguém hoje ontem amanhã agora aqui ali apenas somente talvez enquanto durante nosso nossa deles delas aquele aquela aquilo meu minha teu tua lhes por já só nem vão estão vai vamos vou faz fez neste nesta nesse nessa estou fale suporte abra detetor idioma caracteres chinês japonês coreano tailandês árabe texto copiado endereço correio determina ignora",
     u8"ficar dizer querer poder dever chegar passar deixar levar começar parecer sair voltar achar existir chamar pensar perguntar responder escrever ouvir falar comprar vender pagar enviar receber ajudar trabalhar estudar morar andar correr dormir comer beber abrir fechar guardar salvar escolher entender conhecer lembrar esquecer esperar precisar conseguir tentar homem mulher criança dia semana mês ano hora minuto tempo mundo país cidade casa escola trabalho escritório arquivo pasta mensagem carta livro dinheiro preço língua rua água comida nome coisa parte partes fim início ideia jeito momento lugar grupo pessoa gente família carro trem avião mar céu terra fogo mão cabeça olhos coração vida morte amor grande pequeno novo velho bom ruim fácil difícil necessário certo errado longo curto rápido lento quente frio pouco primeiro último próximo melhor pior vários aplicativo precisa permissão janela texto tela botão serviço mostrar salvo novamente equipe versão breve estará verificar automática seus cliente clientes configuração configurações deste perfeito perfeita útil verifique resultado compartilhar colega colegas mostra detectado captura recente estamos correção será permitir permite mudar origem destino abra escolha desejar deseja funcionar funciona conexão atualização mudança mudanças parágrafo separadamente manter usuário usuários podem relatar diretamente detecção suficiente ignorar web chinês japonês coreano tailandês árabe idioma caracteres restantes eletrónico pequena demais selecionada área",
     u8"ção ções ão ões ãos dade mente nho nha lho lha eiro eira oso osa ava adam ando endo indo ência ância",
     u8"ado ada ido ida adas ados ês esa vel ico ica ista",
     u8"",
     u8"ã õ",
     u8"à â ç é ê ó ú",
     u8"ão õe nh lh",
     u8""},
    {"de",
     u8"der die das den dem des ein eine einer einen einem eines und oder ist sind nicht mit für von zu im in auf aus als auch ich du er sie wir ihr es dies diese dieser dieses was wie wo wer wenn dann aber nach vor über unter kann können muss müssen wird werden haben hat hatte hier dort jetzt text datei ordner fenster einstellungen speichern öffnen schließen sprache übersetzen kopieren einfügen",
     u8"menschen zeit jahr jahre tag tage woche monat welt land stadt haus arbeit problem antwort frage name nummer system anwendung bildschirm taste schaltfläche verfügbar erfolgreich fehler neu alt groß klein schnell langsam zuerst zuletzt",
     u8"ung keit lich chen schaft bar en ern",
     u8"er e es an",
     u8"ver be ent ge",
     u8"ä ö ü ß",
     u8"",
     u8"sch ch ei ie eu au pf tz",
     u8"st ng"},
}};

constexpr const char8_t* kSharedSurfaceForms =
    u8"total document documento normal manual important importante contact contacto interface nacional hotel pizza international information application attention nation action question region direction condition position situation production conversation education solution version section connection decision mission option relation tradition protection collection communication administration conclusion emotion service message page image date note type place source machine mode point simple double possible impossible capable probable stable table client centre record support menu site email main train moment route minute chose cafe bureau general part case second ensemble a o e as os de do da no na em um uma que se me te nos vos on or son ma ta sa mon ton la les des plus si ni permission translation folder download upload original correction";

QString text(const char8_t* utf8) { return QString::fromUtf8(reinterpret_cast<const char*>(utf8)); }

}  // namespace

QStringList splitFeatures(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  return trimmed.split(QLatin1Char(' '));
}

QSet<QString> discriminatingWords(const QString& words, const QSet<QString>& shared) {
  QSet<QString> set;
  for (const QString& word : splitFeatures(words)) {
    const QString folded = foldLatinFeatureDiacritics(word);
    if (!shared.contains(folded)) set.insert(folded);
  }
  return set;
}

const QSet<QString>& compactLatinSharedSurfaceForms() {
  static const QSet<QString> set = [] {
    QSet<QString> forms;
    for (const QString& word : splitFeatures(text(kSharedSurfaceForms))) forms.insert(foldLatinSurfaceDiacritics(word));
    return forms;
  }();
  return set;
}

const std::vector<CompactLatinProfile>& compactLatinProfiles() {
  static const std::vector<CompactLatinProfile> profiles = [] {
    const QSet<QString>& shared = compactLatinSharedSurfaceForms();
    std::vector<CompactLatinProfile> list;
    for (const ProfileText& p : kProfiles) {
      list.push_back({QString::fromLatin1(p.code), discriminatingWords(text(p.functionWords), shared),
                      discriminatingWords(text(p.contentWords), shared), splitFeatures(text(p.strongSuffixes)),
                      splitFeatures(text(p.weakSuffixes)), splitFeatures(text(p.prefixes)),
                      splitFeatures(text(p.strongCharacters)), splitFeatures(text(p.weakCharacters)),
                      splitFeatures(text(p.ngrams)), splitFeatures(text(p.secondaryNgrams))});
    }
    return list;
  }();
  return profiles;
}

}  // namespace app
