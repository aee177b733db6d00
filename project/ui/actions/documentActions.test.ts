import { describe, expect, it } from 'vitest';
import { createNewProject, normalizeProjectDocument } from '../model/document';
import { applySolidBackground, changePlaybackSettings, changeProjectFormat, createSolidAsset, ensureSolidAsset, normalizeSolidColor } from './documentActions';

const now = new Date('2026-03-01T00:00:00Z');

describe('document actions', () => {
  it.each([
    [' #AbCdEf ', '#abcdef'],
    ['#abc', '#06185e'],
    ['red', '#06185e'],
    [undefined, '#06185e'],
  ])('normalises the solid colour %s to %s', (input, want) => {
    expect(normalizeSolidColor(input)).toBe(want);
  });

  it('ensures the solid #06185E once, under its preset id', () => {
    const first = ensureSolidAsset(createNewProject(now), { name: '柯維深藍', color: '#06185E' }, now);
    expect(first.asset.id).toBe('asset_solid_preset_06185e');
    expect(first.asset).toMatchObject({
      type: 'generated',
      generatedKind: 'image',
      path: 'generated://solid/06185e',
      solidColor: '#06185e',
      durationFrames: 150,
      width: 3840,
      height: 2160,
    });
    const second = ensureSolidAsset(first.document, { name: 'again', color: '#06185e' }, now);
    expect(second.document).toBe(first.document);
    expect(second.document.assets).toHaveLength(1);
  });

  it('creates a solid, applies it as the background and names it', () => {
    const made = createSolidAsset(createNewProject(now), { name: '  ', color: '#112233' }, now);
    expect(made.document.styleGuide.solidBackground).toEqual({ enabled: true, color: '#112233' });
    expect(made.document.assets[0].name).toBe('Solid #112233');
    expect(made.message).toBe('已建立並套用 Solid「Solid #112233」 #112233');
    expect(applySolidBackground(createNewProject(now), 'bad', now).message).toBe('已套用 Solid 背景 #06185E');
  });

  it('changes the format and the colour standard size with it, and merges playback settings', () => {
    const project = normalizeProjectDocument({ ...createNewProject(now), colorStandard: { transfer: 'hlg', width: 1920, height: 1080, source: 'auto' } });
    const changed = changeProjectFormat(project, { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } }, now);
    expect(changed.document.styleGuide).toMatchObject({ aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } });
    expect(changed.document.colorStandard).toMatchObject({ transfer: 'hlg', width: 1080, height: 1920 });
    expect(changed.message).toMatch(/^專案格式已改為 .*1080×1920$/);
    const played = changePlaybackSettings(project, { quality: 'half' }, now);
    expect(played.document.softwareSettings.playback).toMatchObject({ ...project.softwareSettings.playback, quality: 'half' });
    expect(played.document.updatedAt).toBe(now.toISOString());
  });
});
