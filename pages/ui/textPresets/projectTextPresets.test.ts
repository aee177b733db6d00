import { describe, expect, it } from 'vitest';
import { prepareEditorDocument } from '../../../editing/ui/editor/editorSession.ts';
import { createNewProject, normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import { createDocumentStore } from '../../../project/ui/state/documentStore.ts';
import { defaultTextPresetLibrary } from './builtinPresets.ts';
import { projectTextPresets, withProjectTextPresets } from './projectTextPresets.ts';
import { addStylePreset, type TextPresetLibrary } from './textPresets.ts';

const NOW = new Date('2026-09-01T00:00:00.000Z');

/** A project as a saved file holds it: plain JSON, read by the project normaliser. */
const opened = (value: object) => normalizeProjectDocument(JSON.parse(JSON.stringify(value)), NOW);
const presetsOf = (document: { readonly softwareSettings: { readonly textPresets?: unknown } }) => document.softwareSettings.textPresets as TextPresetLibrary;

describe('the project preset library in the editor', () => {
  it('opens a project without a library with the defaults, and the saved document carries them', () => {
    const store = createDocumentStore(createNewProject(NOW), { prepare: prepareEditorDocument });
    const file = { ...createNewProject(NOW), softwareSettings: { autosave: { enabled: false } } };
    store.dispatch({ type: 'replace', document: opened(file) });
    const document = store.getState().document;
    expect(presetsOf(document)).toBe(defaultTextPresetLibrary());
    // What a save writes reads back as the same library.
    const saved = JSON.parse(JSON.stringify(document));
    expect(saved.softwareSettings.textPresets.textStyles).toHaveLength(71);
    expect(presetsOf(withProjectTextPresets(opened(saved)))).toEqual(defaultTextPresetLibrary());
  });

  it('reads a stored library against the defaults and leaves a prepared one alone on later edits', () => {
    const mine = addStylePreset({ textStyles: [], textMotions: [] }, { presetId: 'mine', presetName: '我的' }).textStyles[0];
    const file = { ...createNewProject(NOW), softwareSettings: { textPresets: { textStyles: [mine, { presetId: 'builtin_old' }], textMotions: [] } } };
    const store = createDocumentStore(createNewProject(NOW), { prepare: prepareEditorDocument });
    store.dispatch({ type: 'replace', document: opened(file) });
    const library = presetsOf(store.getState().document);
    expect(library.textStyles.map((preset) => preset.presetId).slice(-2)).toEqual(['korvel4k_variety_pack_09', 'mine']);
    expect(library.textMotions).toHaveLength(24);
    store.dispatch({ type: 'edit', update: (latest) => ({ ...latest, name: '改名' }) });
    expect(presetsOf(store.getState().document)).toBe(library);
    expect(projectTextPresets(store.getState().document)).toBe(library);
  });
});
