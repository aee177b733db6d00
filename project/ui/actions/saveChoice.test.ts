import { describe, expect, it, vi } from 'vitest';
import { legacyProjectMovedMessage, needsSaveAs, projectFileName, projectSavedMessage, samePath, saveProject } from './saveChoice.ts';

describe('the save choice', () => {
  it.each([
    [{}, true],
    [{ projectFilePath: '  ' }, true],
    [{ projectFilePath: 42 }, true],
    [{ projectFilePath: '/p/a.kvcut' }, false],
  ])('%o needs the save dialog: %s', async (project, dialog) => {
    expect(needsSaveAs(project)).toBe(dialog);
    const commands = { saveProjectFile: vi.fn(async () => 'in place'), saveProjectFileAs: vi.fn(async () => 'as') };
    expect(await saveProject(project, commands)).toBe(dialog ? 'as' : 'in place');
  });

  it.each([
    ['/trips/Trip.json', '/trips/Trip.KVCUT', '已存成新的專案檔「Trip.KVCUT」（雙擊就會用柯維迅裁打開）。舊的「Trip.json」留著沒動。'],
    ['/trips/Trip.JSON', '/trips/Trip.kvcut', '已存成新的專案檔「Trip.kvcut」（雙擊就會用柯維迅裁打開）。舊的「Trip.JSON」留著沒動。'],
    ['/trips/Trip.kvcut', '/trips/Trip.kvcut', undefined],
    [undefined, '/trips/Trip.kvcut', undefined],
  ])('moving %s to %s says %s', (oldPath, newPath, message) => {
    expect(legacyProjectMovedMessage(oldPath, newPath)).toBe(message);
  });

  it('names files and saved projects', () => {
    expect(projectFileName('/a/b/c.kvcut')).toBe('c.kvcut');
    expect(projectFileName('/a/b/')).toBe('/a/b/');
    expect(projectSavedMessage({ projectFilePath: '/a/b.kvcut' })).toBe('已儲存專案：/a/b.kvcut');
    expect(projectSavedMessage({})).toBe('專案已儲存。');
  });

  it('compares paths after NFC and trailing slashes; letter case names other files here', () => {
    expect(samePath('/a/b/', '/a/b')).toBe(true);
    expect(samePath('/caf\u0065\u0301', '/caf\u00e9')).toBe(true);
    expect(samePath('/A/B/', '/a/b')).toBe(false);
  });
});
