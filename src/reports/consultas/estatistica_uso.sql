select NOMEEMPRESA, NOMEFANTASIA, SEGMENTO_EMPRESA, EMPRESA_USU,
(select count(tabvendas.NUMVENDA) from tabclientes, tabvendedores inner join tabvendas
  where tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendedores.CODVENDEDOR = tabvendas.CODVENDEDOR
  and tabvendas.TIPO_NOTA = 0 and length(tabvendas.STATUS_PROC_NFE) > 0 and tabvendas.DATAVENDA between :vp1 and :vp2) as NFEVENDA,
(select count(CODIGO) from tabnota where TIPO_NOTA = 2 and length(STATUS_PROC_NFE) > 0 and DATAVENDA between :vp1 and :vp2) as NFEMANUAL,
(select count(CODIGO) from tabnota where TIPO_NOTA = 3 and length(STATUS_PROC_NFE) > 0 and DATAVENDA between :vp1 and :vp2) as NFSEMANUAL,
(select count(tabvendas.NUMVENDA) from tabclientes, tabvendedores inner join tabvendas
  where tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendedores.CODVENDEDOR = tabvendas.CODVENDEDOR
  and tabvendas.TIPO_NOTA = 0 and length(tabvendas.CFE_STATUS_PROC_NF) > 0 and tabvendas.DATAVENDA between :vp1 and :vp2) as CFEVENDA,
(select count(CODIGO) from tabnota where TIPO_NOTA = 4 and length(STATUS_PROC_NFE) > 0 and DATAVENDA between :vp1 and :vp2) as CFEMANUAL,
(select count(CODCLI) from tabclientes) as CLIENTES,
(select count(CODFOR) from tabfornecedores) as FORNECEDORES,
(select count(CODPRODUTO) from tabprodutos) as PRODUTOS,
(select count(NUMORCA) from taborca where DATAORCA between :vp1 and :vp2) as ORCAMENTOS,
(select count(NUMVENDA) from tabvendas where (VENDATIPO = 0 or VENDATIPO = 12) and DATAVENDA between :vp1 and :vp2) as VENDAS,
(select count(NUMCOMPRA) from tabcompras where TIPOCOMPRA = 1 and DATACOMPRA between :vp1 and :vp2) as DESPESAS,
(select count(NUMCOMPRA) from tabcompras where (TIPOCOMPRA = 0 or TIPOCOMPRA = 4) and DATACOMPRA between :vp1 and :vp2) as COMPRAS,
(select count(tabbolvenda.NUMBOLE) from tabvendas inner join tabbolvenda on tabvendas.NUMVENDA = tabbolvenda.NUMVENDA
  where tabbolvenda.GERADO_BOLETO_BANCARIO = 1 and tabvendas.DATAVENDA between :vp1 and :vp2) as BOLETOS,
(select count(NUMVENDA) from tabvendas where VENDATIPO = 2 and DATAVENDA between :vp1 and :vp2) as CONSIGNACOES,
(select count(NUMVENDA) from tabvendas where VENDATIPO = 3 and DATAVENDA between :vp1 and :vp2) as DEVOLUCOES,
(select count(NUMVENDA) from tabvendas where VENDATIPO = 6 and DATAVENDA between :vp1 and :vp2) as TROCAS,
(select count(NUMVENDA) from tabvendas where VENDATIPO = 1 and DATAVENDA between :vp1 and :vp2) as BONIFICACOES,
(select count(NUMVENDA) from tabvendas where VENDATIPO = 4 and DATAVENDA between :vp1 and :vp2) as GARANTIAS
from tabdollar