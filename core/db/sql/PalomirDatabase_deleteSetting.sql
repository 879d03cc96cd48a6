DELETE FROM SettingEntity WHERE key = ?
