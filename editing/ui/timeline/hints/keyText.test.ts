import { describe, expect, it } from 'vitest';
import { actionKeySymbols } from '../../actions/actionKeys.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { actionKeyText } from './keyText.ts';
import { GROUPS } from './MouseGuide.tsx';

const registry = createEditorActionRegistry();
const defaultKeys = (action: string) => actionKeySymbols(registry, action);

describe('help texts that name the keys of actions', () => {
  it('fill in the key each action record holds, read out for this keyboard', () => {
    expect(actionKeyText('{blade_at_playhead} 切開、{delete} 刪除', defaultKeys)).toBe(shortcutText('⌘B 切開、Delete 刪除'));
    expect(actionKeyText('（{tool_select}）', (action) => (action === 'tool_select' ? '⇧S' : ''))).toBe(shortcutText('（⇧S）'));
    expect(actionKeyText('按住 ⇧ 拖', defaultKeys)).toBe(shortcutText('按住 ⇧ 拖'));
  });

  it('read in the mouse guide as they always did with the default keys', () => {
    const captions = GROUPS.map(([caption]) => actionKeyText(caption, defaultKeys));
    const gestures = GROUPS.flatMap(([, rows]) => rows.map(([gesture]) => actionKeyText(gesture, defaultKeys)));
    expect(captions[0]).toBe('選取工具（V）');
    const keyed = ['B 刀片', 'E 波紋', 'Y 外滑', 'U 內滑', 'C 滾動', 'Q ／ W', '⌘B', 'Delete ／ ⇧Delete', 'A ／ D', 'N'];
    expect(gestures.slice(-keyed.length)).toEqual(keyed.map(shortcutText));
  });
});
