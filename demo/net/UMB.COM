Ãlomsap deneme dosyasi, UMB.COM yerine
