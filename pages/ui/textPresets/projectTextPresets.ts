// The preset library of an open project: the software settings keep it under `textPresets`, read
// against the default library whenever a document enters the editor. The project model cannot see
// the presets, so the editor's document preparation calls this after the project normaliser.
import { isRecord } from '../../../project/ui/model/records.ts';
import type { SoftwareSettings } from '../../../project/ui/model/settings.ts';
import { defaultTextPresetLibrary } from './builtinPresets.ts';
import { normalizeTextPresetLibrary, type TextPresetLibrary } from './textPresets.ts';

/** Libraries this module made or passed: a document still holding one needs no second reading. */
const normalLibraries = new WeakSet<object>();

/** The document with its `softwareSettings.textPresets` normalised; a project without one gets the default library. */
export function withProjectTextPresets<D extends { readonly softwareSettings: SoftwareSettings }>(document: D): D {
  const stored = document.softwareSettings.textPresets;
  if (isRecord(stored) && normalLibraries.has(stored)) return document;
  const library = normalizeTextPresetLibrary(stored, defaultTextPresetLibrary());
  normalLibraries.add(library);
  return { ...document, softwareSettings: { ...document.softwareSettings, textPresets: library } };
}

/** The preset library of a document that went through `withProjectTextPresets`, or the defaults. */
export function projectTextPresets(document: { readonly softwareSettings: SoftwareSettings }): TextPresetLibrary {
  const stored = document.softwareSettings.textPresets;
  return isRecord(stored) && normalLibraries.has(stored) ? (stored as unknown as TextPresetLibrary) : normalizeTextPresetLibrary(stored, defaultTextPresetLibrary());
}
