import { describe, expect, it } from 'vitest';
import { shortcutText } from './keyTable.ts';

describe('shortcutText', () => {
  it.each([
    ['請先按 ⌘S 存檔', '請先按 Ctrl+S 存檔'],
    ['（⌘⇧A）', '（Ctrl+Shift+A）'],
    ['⌥⌃K', 'Alt+Super+K'],
    ['⇧Delete 刪除並往前補', 'Shift+Delete 刪除並往前補'],
    ['按住 ⇧ 拖就是波紋修剪', '按住 Shift 拖就是波紋修剪'],
    ['按住 ⌘', '按住 Ctrl'],
    ['沒有按鍵', '沒有按鍵'],
  ])('%s → %s', (text, shown) => {
    expect(shortcutText(text)).toBe(shown);
  });
});
