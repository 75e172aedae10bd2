/*
 * Supplies the report's fixed wording in three languages. A table holds one row per ReportText
 * key, and each row has a Spanish, an English and a Brazilian Portuguese form. text() picks the
 * row by the key's numeric value and the column by the Lang value. There is no lookup by name and
 * no fallback language, so the order of the rows and columns is the only link between a key and
 * its wording. All entries are string literals, so the views that text() returns refer to static
 * storage and stay valid for the whole run.
 */
#include "app/report/report_text.h"

#include <array>

namespace revaz::app {

namespace {

// es, en, pt-BR, in the order of Lang.
using Variants = std::array<std::string_view, 3>;

// Row k must hold the wording of the ReportText key whose value is k. The trailing comment on each
// row names that key, but nothing in the code checks the pairing. Inserting or moving a row
// therefore shifts every later key onto the wrong sentence. The declared size of 44 must also
// match: surplus initializers fail to compile, while missing rows are value-initialized to empty
// views. Inside each row, the three strings must follow the Lang order given in the Variants
// comment.
constexpr std::array<Variants, 44> kTexts{{
    {"Análisis post-sesión",
     "Post-session analysis",
     "Análise pós-sessão"},  // PageTitle
    {"Pista",
     "Track",
     "Pista"},  // MetaTrack
    {"Auto",
     "Car",
     "Carro"},  // MetaCar
    {"Fecha de grabación",
     "Recording date",
     "Data da gravação"},  // MetaDate
    {"Vueltas cerradas / válidas",
     "Closed laps / valid",
     "Voltas encerradas / válidas"},  // CardLaps
    {"Mejor vuelta",
     "Best lap",
     "Melhor volta"},  // BestLapLabel
    {"Óptima estimada",
     "Estimated optimal",
     "Ótima estimada"},  // OptimalLap
    {"Reporte local y sin conexión. No incluye identidad del piloto ni envía datos.",
     "Local, offline report. It contains no driver identity and sends no data.",
     "Relatório local e offline. Não inclui a identidade do piloto nem envia dados."},  // NoteOffline
    {"Validez estimada: cobertura de la pista (±30 m), sin boxes, incidentes nuevos ni interrupciones detectadas. No reemplaza la validez oficial de iRacing. La óptima combina las mejores ventanas de curva; pueden solaparse.",
     "Estimated validity: track coverage (±30 m), no pit road, new incidents or detected interruptions. This is not official iRacing validity. The optimal combines the fastest corner windows; windows may overlap.",
     "Validade estimada: cobertura da pista (±30 m), sem boxes, novos incidentes ou interrupções detectadas. Não substitui a validade oficial do iRacing. A ótima combina as melhores janelas de curva; elas podem se sobrepor."},  // NoteValidity
    {"Tramos sin cierre de vuelta",
     "Segments without a lap finish",
     "Trechos sem conclusão de volta"},  // UnfinishedLabel
    {"Se excluyen de tiempos y referencias.",
     "Excluded from lap times and references.",
     "Excluídos dos tempos e referências."},  // UnfinishedNote
    {"Grabación truncada o sin finalizar: se analizaron solo las muestras completas disponibles.",
     "Truncated or unfinalized recording: only available complete samples were analyzed.",
     "Gravação truncada ou não finalizada: apenas as amostras completas disponíveis foram analisadas."},  // NoteTruncated
    {"No hay vueltas válidas para construir la mejor y la óptima ni comparar curvas.",
     "There are no valid laps to build best and optimal references or compare corners.",
     "Não há voltas válidas para criar as referências de melhor e ótima nem comparar curvas."},  // NoteNoValidLaps
    {"Vueltas y curvas",
     "Laps and corners",
     "Voltas e curvas"},  // LapsHeading
    {"Abrí una vuelta para seleccionarla y comparar su velocidad y curvas. Se abre inicialmente la última válida. Las curvas T1…Tn se detectan por frenadas y levantadas; no son la numeración oficial.",
     "Open a lap to select it and compare its speed and corners. The last valid lap is initially open. Corners T1…Tn are detected from braking and lifts; they are not official turn numbers.",
     "Abra uma volta para selecioná-la e comparar sua velocidade e curvas. A última válida é aberta inicialmente. As curvas T1…Tn são detectadas por frenagens e alívios; não são a numeração oficial."},  // LapsHint
    {"Vuelta",
     "Lap",
     "Volta"},  // LapWord
    {"Válida estimada",
     "Estimated valid",
     "Válida estimada"},  // BadgeValid
    {"No válida",
     "Invalid",
     "Inválida"},  // BadgeInvalid
    {"Sesión",
     "Session",
     "Sessão"},  // SessionWord
    {"Velocidad por distancia",
     "Speed by distance",
     "Velocidade por distância"},  // SpeedTitle
    {"Seleccionada",
     "Selected",
     "Selecionada"},  // SelectedKey
    {"Distancia (m)",
     "Distance (m)",
     "Distância (m)"},  // DistanceAxis
    {"Comparación por curva",
     "Corner comparison",
     "Comparação por curva"},  // CornerHeading
    {"Δ = seleccionada − referencia. Tiempo positivo = pérdida; distancia positiva = acción más tarde. Los porcentajes de freno son puntos porcentuales.",
     "Δ = selected − reference. Positive time = loss; positive distance = later action. Brake percentages are percentage points.",
     "Δ = selecionada − referência. Tempo positivo = perda; distância positiva = ação mais tarde. Percentuais de freio são pontos percentuais."},  // CornerLegend
    {"No se detectaron curvas en la referencia.",
     "No corners were detected in the reference.",
     "Nenhuma curva foi detectada na referência."},  // NoCorners
    {"Curva / ventana",
     "Corner / window",
     "Curva / janela"},  // ColCorner
    {"Referencia",
     "Reference",
     "Referência"},  // ColReference
    {"Δ frenada m",
     "Δ braking m",
     "Δ frenagem m"},  // ColBraking
    {"Δ freno pp",
     "Δ brake pp",
     "Δ freio pp"},  // ColBrake
    {"Δ suelta m",
     "Δ release m",
     "Δ soltura m"},  // ColRelease
    {"Δ vértice km/h",
     "Δ apex km/h",
     "Δ ápice km/h"},  // ColApex
    {"Δ acelerador m",
     "Δ throttle m",
     "Δ acelerador m"},  // ColThrottle
    {"Mejor",
     "Best",
     "Melhor"},  // RefBest
    {"Óptima",
     "Optimal",
     "Ótima"},  // RefOptimal
    {"No se registró ningún cierre de vuelta utilizable. Grabá al menos una vuelta completa y el cruce de meta siguiente.",
     "No usable lap finish was recorded. Record at least one full lap and the following finish-line crossing.",
     "Nenhuma conclusão de volta utilizável foi registrada. Grave ao menos uma volta completa e a passagem seguinte pela linha de chegada."},  // NoLapFinish
    {"Neumáticos por vuelta",
     "Tires by lap",
     "Pneus por volta"},  // TyresHeading
    {"Promedios de muestras de cada vuelta cerrada, incluidas las no válidas. I/M/E = interior / medio / exterior. Spread = máximo − mínimo de las tres temperaturas medias. Presión en caliente en kPa. — indica datos ausentes. El gráfico muestra la media de I/M/E por rueda.",
     "Sample averages for each closed lap, including invalid laps. I/M/E = inner / middle / outer. Spread = maximum − minimum of the three mean temperatures. Hot pressure is in kPa. — means missing data. The chart shows the I/M/E average for each wheel.",
     "Médias das amostras de cada volta encerrada, inclusive as inválidas. I/M/E = interior / meio / exterior. Spread = máximo − mínimo das três temperaturas médias. Pressão quente em kPa. — indica dados ausentes. O gráfico mostra a média de I/M/E por roda."},  // TyresHint
    {"LF / RF / LR / RR = delantera izquierda / delantera derecha / trasera izquierda / trasera derecha.",
     "LF / RF / LR / RR = left front / right front / left rear / right rear.",
     "LF / RF / LR / RR = dianteiro esquerdo / dianteiro direito / traseiro esquerdo / traseiro direito."},  // WheelsHint
    {"No hay temperaturas de superficie disponibles.",
     "No surface temperatures are available.",
     "Não há temperaturas de superfície disponíveis."},  // NoSurfaceTemps
    {"Temperaturas por vuelta",
     "Temperatures by lap",
     "Temperaturas por volta"},  // TyreChartTitle
    {"Orden de vuelta en el archivo",
     "Lap order in file",
     "Ordem da volta no arquivo"},  // TyreChartAxis
    {"Temperatura de superficie y presión en caliente",
     "Surface temperature and hot pressure",
     "Temperatura de superfície e pressão quente"},  // TyreCaption
    {"Rueda",
     "Wheel",
     "Roda"},  // ColWheel
    {"Análisis local de telemetría",
     "Local telemetry analysis",
     "Análise local de telemetria"},  // FooterTail
}};

}  // namespace

// Indexes the table directly, with no bounds check. key must convert to a value from 0 to 43 and
// lang to a value from 0 to 2, or the access falls outside the arrays. The result is a view into
// the table, so the caller can keep it or append it without copying. Callers that put it into HTML
// or SVG must handle the non-ASCII characters and symbols that some entries contain.
std::string_view text(ReportText key, Lang lang) {
  // Takes the row by key first, then the language inside it. For example, key value 1 with lang
  // value 1 gives the English wording of MetaTrack.
  return kTexts[static_cast<size_t>(key)][static_cast<size_t>(lang)];
}

}  // namespace revaz::app
