/*
 * Looks up each analyze message in a constant table with one row per AnalyzeMessage and one column
 * per Lang, so no text is built at run time.
 */
#include "app/analyze/analyze_message.h"

#include <array>

namespace revaz::app {

namespace {

// es, en, pt-BR, in the order of Lang.
using Variants = std::array<std::string_view, 3>;

// Rows must stay in the enum's order, and the size must match its member count, now 11; if the
// size were larger than the rows given, the extra rows would be empty strings that text returns
// without complaint.
constexpr std::array<Variants, 11> kTexts{{
    {"Se requiere un archivo .ibt.",
     "An .ibt file is required.",
     "É necessário um arquivo .ibt."},  // IbtRequired
    {"La salida debe ser un archivo .html nuevo.",
     "Output must be a new .html file.",
     "A saída deve ser um arquivo .html novo."},  // OutputMustBeNewHtml
    {"No se pudo abrir el archivo de entrada.",
     "Could not open the input file.",
     "Não foi possível abrir o arquivo de entrada."},  // CannotOpenInput
    {"No se pudo leer el .ibt: archivo inválido o incompleto.",
     "Could not read the .ibt: invalid or incomplete file.",
     "Não foi possível ler o .ibt: arquivo inválido ou incompleto."},  // UnreadableIbt
    {"Faltan canales necesarios para analizar vueltas.",
     "Required lap analysis channels are missing.",
     "Faltam canais necessários para analisar voltas."},  // MissingLapChannels
    {"No se pudo leer la telemetría.",
     "Could not read telemetry.",
     "Não foi possível ler a telemetria."},  // CannotReadTelemetry
    {"Falta una longitud de pista válida.",
     "A valid track length is missing.",
     "Falta um comprimento de pista válido."},  // MissingTrackLength
    {"El archivo no contiene telemetría utilizable.",
     "The file contains no usable telemetry.",
     "O arquivo não contém telemetria utilizável."},  // NoUsableTelemetry
    {"No se pudo crear la salida: elegí un .html nuevo en una carpeta existente.",
     "Could not create output: choose a new .html file in an existing folder.",
     "Não foi possível criar a saída: escolha um .html novo em uma pasta existente."},  // CannotCreateOutput
    {"No se pudo terminar de escribir el reporte.",
     "Could not finish writing the report.",
     "Não foi possível concluir a gravação do relatório."},  // CannotFinishWriting
    {"Reporte HTML local creado.",
     "Local HTML report created.",
     "Relatório HTML local criado."},  // ReportCreated
}};

}  // namespace

// Indexes by the enums' underlying values with no range check, so both arguments must be members
// of their enums; MissingTrackLength in English is row 6, column 1, "A valid track length is
// missing."
std::string_view text(AnalyzeMessage key, Lang lang) {
  return kTexts[static_cast<size_t>(key)][static_cast<size_t>(lang)];
}

}  // namespace revaz::app
